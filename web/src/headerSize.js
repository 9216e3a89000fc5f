// An image's size from its file's header, before anything is decoded, so
// that an image too large to filter is refused at once: the header is
// looked for wherever the format lets it lie (a JPEG's frame header after
// any number of segments, a GIF's first frame after its extensions, an
// AVIF's properties after its media data), reading only the parts of the
// file on the way.

const u16 = (b, o) => (b[o] << 8) | b[o + 1];
const u32 = (b, o) => ((b[o] << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3]) >>> 0;
const u16le = (b, o) => b[o] | (b[o + 1] << 8);
const i32le = (b, o) => b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (b[o + 3] << 24);
const u32le = (b, o) => i32le(b, o) >>> 0;
const text = (b, o, length) => String.fromCharCode(...b.subarray(o, o + length));

// { width, height } of the image in the file that reader reads (FileBytes)
// of the kind imageKind found, or null where the header is not there or
// not understood (the decoder's own size is then checked before its pixels
// are taken).
export async function headerSize(reader, kind) {
  const read = sizeReaders[kind];
  return read ? read(reader) : null;
}

const sizeReaders = { png: pngSize, jpeg: jpegSize, webp: webpSize, gif: gifSize, bmp: bmpSize, avif: avifSize };

// IHDR is the first chunk: width and height at 16 and 20.
async function pngSize(reader) {
  const b = await reader.read(0, 24);
  return b.length === 24 && text(b, 12, 4) === 'IHDR' ? { width: u32(b, 16), height: u32(b, 20) } : null;
}

// Segments from offset 2 until a start-of-frame marker (C0 to CF but C4,
// C8 and CC), whose height and width follow its precision byte.
async function jpegSize(reader) {
  let offset = 2;
  for (;;) {
    const b = await reader.read(offset, 9);
    if (b.length < 4 || b[0] !== 0xff) {
      return null;
    }
    const marker = b[1];
    if (marker === 0xff) {
      offset += 1; // a fill byte
      continue;
    }
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
      offset += 2; // a marker with no segment
      continue;
    }
    if (marker === 0xd9 || marker === 0xda) {
      return null; // the image, or its first scan, with no frame header before it
    }
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      return b.length === 9 ? { width: u16(b, 7), height: u16(b, 5) } : null;
    }
    const length = u16(b, 2);
    if (length < 2) {
      return null;
    }
    offset += 2 + length;
  }
}

// The first chunk after the RIFF header: VP8 (lossy), VP8L (lossless) or
// VP8X (extended, with the canvas size).
async function webpSize(reader) {
  const b = await reader.read(0, 30);
  if (b.length < 30) {
    return null;
  }
  const chunk = text(b, 12, 4);
  if (chunk === 'VP8X') {
    const u24 = (o) => b[o] | (b[o + 1] << 8) | (b[o + 2] << 16);
    return { width: u24(24) + 1, height: u24(27) + 1 };
  }
  if (chunk === 'VP8L') {
    const bits = u32le(b, 21);
    return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
  }
  if (chunk === 'VP8 ') {
    return { width: u16le(b, 26) & 0x3fff, height: u16le(b, 28) & 0x3fff };
  }
  return null;
}

// The logical screen, grown to hold the first frame, as browsers show a
// first frame larger than the screen: the frame's descriptor comes after
// the colour table and any extensions (comments, XMP, ...), which are
// sub-blocks up to an empty one.
async function gifSize(reader) {
  const head = await reader.read(0, 13);
  if (head.length < 13) {
    return null;
  }
  const screen = { width: u16le(head, 6), height: u16le(head, 8) };
  let offset = 13 + (head[10] & 0x80 ? 3 << ((head[10] & 7) + 1) : 0);
  for (;;) {
    const b = await reader.read(offset, 9);
    if (b[0] === 0x2c && b.length === 9) {
      return {
        width: Math.max(screen.width, u16le(b, 1) + u16le(b, 5)),
        height: Math.max(screen.height, u16le(b, 3) + u16le(b, 7)),
      };
    }
    if (b[0] !== 0x21 || b.length < 2) {
      return screen; // the trailer, or the file ends or is damaged
    }
    offset += 2;
    for (let size = -1; size !== 0; offset += 1 + size) {
      const block = await reader.read(offset, 1);
      if (block.length === 0) {
        return screen;
      }
      size = block[0];
    }
  }
}

// The info header after the file header: OS/2's of 12 bytes with 16-bit
// sizes, else 32-bit ones, the height negative for rows from the top.
async function bmpSize(reader) {
  const b = await reader.read(0, 26);
  if (b.length < 22) {
    return null;
  }
  if (u16le(b, 14) === 12 && u16le(b, 16) === 0) {
    return { width: u16le(b, 18), height: u16le(b, 20) };
  }
  return b.length === 26 ? { width: i32le(b, 18), height: Math.abs(i32le(b, 22)) } : null;
}

// An ISO box's header at the start of b: its type, the bytes of the header
// and of the whole box (null: to the end of what holds it).
function boxHeader(b) {
  if (b.length < 8) {
    return null;
  }
  const size = u32(b, 0);
  if (size === 1) {
    return b.length < 16 ? null : { type: text(b, 4, 4), header: 16, size: u32(b, 8) * 2 ** 32 + u32(b, 12) };
  }
  return { type: text(b, 4, 4), header: 8, size: size === 0 ? null : size };
}

// The boxes in b from start to end: { type, start (of the content), end }.
function* boxes(b, start, end) {
  for (let offset = start; offset < end;) {
    const box = boxHeader(b.subarray(offset, end));
    const boxEnd = box && (box.size === null ? end : offset + box.size);
    if (!box || boxEnd > end || boxEnd < offset + box.header) {
      return;
    }
    yield { type: box.type, start: offset + box.header, end: boxEnd };
    offset = boxEnd;
  }
}

// The meta box is read whole; its items' data lie in the media data, so a
// real one is far smaller than this.
const largestMeta = 16 * 1024 * 1024;

// The top-level boxes up to the meta box, wherever it lies.
async function avifSize(reader) {
  for (let offset = 0; offset < reader.size;) {
    const box = boxHeader(await reader.read(offset, 16));
    const end = box && (box.size === null ? reader.size : offset + box.size);
    if (!box || end > reader.size || end < offset + box.header) {
      return null;
    }
    if (box.type === 'meta') {
      if (end - offset > largestMeta) {
        return null;
      }
      const meta = await reader.read(offset, end - offset);
      return largestExtent(meta, box.header + 4); // after the full box's version and flags
    }
    offset = end;
  }
  return null;
}

// The largest image spatial extent ('ispe') among the item properties
// (meta / iprp / ipco): the primary image's, or a grid's whose tiles are
// smaller; an alpha plane or a thumbnail is never larger.
function largestExtent(meta, start) {
  const children = (box, type) => [...boxes(meta, box.start, box.end)].filter((child) => child.type === type);
  let largest = null;
  for (const properties of children({ start, end: meta.length }, 'iprp')) {
    for (const container of children(properties, 'ipco')) {
      for (const extent of children(container, 'ispe')) {
        if (extent.end - extent.start >= 12) {
          const size = { width: u32(meta, extent.start + 4), height: u32(meta, extent.start + 8) };
          if (!largest || size.width * size.height > largest.width * largest.height) {
            largest = size;
          }
        }
      }
    }
  }
  return largest;
}
