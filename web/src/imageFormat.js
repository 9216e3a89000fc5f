// What a file holds, from its first bytes: the kind of image and, for PNG,
// JPEG and WebP, its size, read from the header before anything is decoded
// so that an image too large to filter is refused at once.

// The bytes to read: enough for any PNG or WebP header and for the JPEG
// segments that usually come before the frame header (EXIF, ICC profiles).
export const headerBytes = 256 * 1024;

export function imageKind(bytes) {
  const at = (offset, ...values) => values.every((v, i) => bytes[offset + i] === v);
  if (at(0, 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)) {
    return 'png';
  }
  if (at(0, 0xff, 0xd8, 0xff)) {
    return 'jpeg';
  }
  if (at(0, 0x52, 0x49, 0x46, 0x46) && at(8, 0x57, 0x45, 0x42, 0x50)) {
    return 'webp';
  }
  return 'other';
}

// { width, height } from the header, or null when it does not say (or the
// header is past the bytes given).
export function headerSize(bytes, kind) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const inside = (offset, length) => offset >= 0 && offset + length <= bytes.length;
  if (kind === 'png') {
    // IHDR is the first chunk: width and height at 16 and 20.
    return inside(16, 8) ? { width: view.getUint32(16), height: view.getUint32(20) } : null;
  }
  if (kind === 'jpeg') {
    // Segments from offset 2 until a start-of-frame marker (C0 to CF but
    // C4, C8 and CC), whose height and width follow its precision byte.
    let offset = 2;
    while (inside(offset, 4)) {
      if (bytes[offset] !== 0xff) {
        return null;
      }
      const marker = bytes[offset + 1];
      if (marker === 0xff) {
        offset += 1;
        continue;
      }
      const length = view.getUint16(offset + 2);
      const frame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
      if (frame) {
        return inside(offset + 5, 4)
          ? { width: view.getUint16(offset + 7), height: view.getUint16(offset + 5) }
          : null;
      }
      if (length < 2) {
        return null;
      }
      offset += 2 + length;
    }
    return null;
  }
  if (kind === 'webp') {
    // The first chunk after the RIFF header: VP8 (lossy), VP8L (lossless) or
    // VP8X (extended, with the canvas size).
    if (!inside(12, 18)) {
      return null;
    }
    const chunk = String.fromCharCode(bytes[12], bytes[13], bytes[14], bytes[15]);
    if (chunk === 'VP8X') {
      const u24 = (o) => bytes[o] | (bytes[o + 1] << 8) | (bytes[o + 2] << 16);
      return { width: u24(24) + 1, height: u24(27) + 1 };
    }
    if (chunk === 'VP8L') {
      const bits = view.getUint32(21, true);
      return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
    }
    if (chunk === 'VP8 ') {
      return { width: view.getUint16(26, true) & 0x3fff, height: view.getUint16(28, true) & 0x3fff };
    }
  }
  return null;
}

// Whether a JPEG's data runs to its end-of-image marker: the browser shows
// a cut file as far as it goes and fills the rest with grey, which the
// Download would keep as if it were the photo. Follows the segments, and
// through each scan's data to the marker after it, up to the first
// end-of-image (anything after it, such as a video appended by a phone, is
// not looked at).
export function jpegIsComplete(bytes) {
  let offset = 2;
  while (offset + 1 < bytes.length) {
    if (bytes[offset] !== 0xff) {
      return false;
    }
    const marker = bytes[offset + 1];
    if (marker === 0xd9) {
      return true;
    }
    if (marker === 0xff || (marker >= 0xd0 && marker <= 0xd7) || marker === 0x01) {
      offset += marker === 0xff ? 1 : 2;
      continue;
    }
    if (offset + 3 >= bytes.length) {
      return false;
    }
    offset += 2 + ((bytes[offset + 2] << 8) | bytes[offset + 3]);
    if (marker === 0xda) {
      // The scan's data: up to a marker that is neither a stuffed zero nor
      // a restart.
      while (offset + 1 < bytes.length) {
        if (bytes[offset] === 0xff && bytes[offset + 1] !== 0 && (bytes[offset + 1] < 0xd0 || bytes[offset + 1] > 0xd7)) {
          break;
        }
        offset += 1;
      }
    }
  }
  return false;
}

// Whether a WebP file holds all the bytes its RIFF header counts.
export function webpIsComplete(bytes, fileSize) {
  if (bytes.length < 8) {
    return false;
  }
  const riffSize = (bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24)) >>> 0;
  return fileSize >= riffSize + 8;
}
