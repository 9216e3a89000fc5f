// Decoding a file into 8-bit pixels, in the page's worker. PNG goes through
// fast-png, which gives the file's own values, the colour under transparent
// pixels included (a canvas would premultiply them away). Other formats go
// through the browser's decoders: JPEG (always opaque) through a bitmap and a
// canvas, which apply its orientation; WebP and the rest through
// ImageDecoder without premultiplying, where the browser has it, else the
// same way as JPEG. Colours are the browser's sRGB, as the page shows them.
// The size limit is checked from the file's header where the format has
// one the page reads, and else from the decoder's size before its pixels
// are taken.
import { convertIndexedToRgb, decode as decodePngFile } from 'fast-png';

import { FileBytes } from './fileBytes.js';
import { headerSize } from './headerSize.js';
import { jpegIsComplete, webpIsComplete } from './imageComplete.js';
import { ImageError } from './imageError.js';
import { imageKind, kindBytes } from './imageKind.js';
import { checkSize } from './limits.js';

const notAnImage = 'This file is not an image this browser can open. Choose a JPEG, PNG or WebP photo.';

// { width, height, channels, data }: data holds width x height pixels of
// `channels` bytes (1 gray, 2 gray and alpha, 3 RGB, 4 RGBA), rows packed.
export async function decodeImage(file) {
  const reader = new FileBytes(file);
  const head = await reader.read(0, kindBytes);
  const kind = imageKind(head);
  const size = await headerSize(reader, kind);
  if (size) {
    checkSize(size.width, size.height);
  }
  const incomplete = kind === 'jpeg'
    ? !jpegIsComplete(new Uint8Array(await file.arrayBuffer()))
    : kind === 'webp' && !webpIsComplete(head, file.size);
  if (incomplete) {
    throw new ImageError(`This ${kind === 'jpeg' ? 'JPEG' : 'WebP'} file is incomplete or damaged, so it cannot be opened.`);
  }
  const image = (kind === 'png' && decodePng(new Uint8Array(await file.arrayBuffer()))) || (await decodeInBrowser(file, kind));
  // Whatever the path, no image past the limit is kept.
  checkSize(image.width, image.height);
  return image;
}

function decodePng(bytes) {
  let png;
  try {
    png = decodePngFile(bytes);
  } catch {
    throw new ImageError('This PNG file is damaged or incomplete, so it cannot be opened.');
  }
  if (png.depth === 16) {
    throw new ImageError('This PNG has 16 bits per channel. The filter works on 8-bit images: save it with 8 bits per channel and open it again.');
  }
  const { width, height } = png;
  if (png.palette) {
    const channels = png.palette[0].length;
    return { width, height, channels, data: convertIndexedToRgb(png) };
  }
  if (png.depth !== 8 || png.transparency?.length) {
    return null; // fewer bits, or a transparent colour: the caller asks the browser
  }
  return { width, height, channels: png.channels, data: png.data };
}

async function decodeInBrowser(file, kind) {
  if (kind !== 'jpeg' && typeof ImageDecoder === 'function') {
    const image = await decodeWithImageDecoder(file, kind);
    if (image) {
      return dropOpaqueAlpha(image);
    }
  }
  let bitmap;
  try {
    bitmap = await createImageBitmap(file, { premultiplyAlpha: 'none' });
  } catch {
    throw new ImageError(notAnImage);
  }
  const { width, height } = bitmap;
  checkSize(width, height);
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  const data = new Uint8Array(context.getImageData(0, 0, width, height).data.buffer);
  // The canvas's own pixels go at once, not when it is collected.
  canvas.width = canvas.height = 0;
  return kind === 'jpeg' ? { width, height, channels: 3, data: toRgb(data) } : dropOpaqueAlpha({ width, height, channels: 4, data });
}

const typeOfKind = { png: 'image/png', webp: 'image/webp', jpeg: 'image/jpeg', gif: 'image/gif', bmp: 'image/bmp', avif: 'image/avif' };

// The first frame through ImageDecoder, its alpha not premultiplied; null
// when this browser's ImageDecoder does not take the file's type.
async function decodeWithImageDecoder(file, kind) {
  const type = typeOfKind[kind] || file.type;
  if (!type || !(await ImageDecoder.isTypeSupported(type))) {
    return null;
  }
  let decoder;
  let frame;
  try {
    decoder = new ImageDecoder({ data: file.stream(), type, premultiplyAlpha: 'none' });
    ({ image: frame } = await decoder.decode({ frameIndex: 0 }));
  } catch {
    decoder?.close();
    throw new ImageError(notAnImage);
  }
  try {
    const width = frame.displayWidth;
    const height = frame.displayHeight;
    checkSize(width, height);
    // Frames in a layout of four bytes a pixel are copied as they are: the
    // browser's conversion to RGBA premultiplies, losing the colour of
    // transparent pixels. Others (planar) are converted.
    const packed = ['RGBA', 'RGBX', 'BGRA', 'BGRX'].includes(frame.format);
    const data = new Uint8Array(frame.allocationSize(packed ? {} : { format: 'RGBA' }));
    await frame.copyTo(data, packed ? {} : { format: 'RGBA' });
    if (packed) {
      toRgbaOrder(data, frame.format);
    }
    return { width, height, channels: 4, data };
  } catch (error) {
    if (error instanceof ImageError) {
      throw error;
    }
    return null; // this browser's frames do not convert to RGBA: the canvas does
  } finally {
    frame.close();
    decoder.close();
  }
}

// Pixels of four bytes in a frame's order (RGBA, RGBX, BGRA or BGRX) put
// into RGBA order, in place; X (unused) becomes an alpha of 255.
function toRgbaOrder(data, format) {
  const swap = format.startsWith('B');
  const opaque = format.endsWith('X');
  for (let i = 0; i < data.length; i += 4) {
    if (swap) {
      const blue = data[i];
      data[i] = data[i + 2];
      data[i + 2] = blue;
    }
    if (opaque) {
      data[i + 3] = 255;
    }
  }
}

// RGBA whose alpha is 255 everywhere becomes RGB.
function dropOpaqueAlpha(image) {
  const { data } = image;
  for (let i = 3; i < data.length; i += 4) {
    if (data[i] !== 255) {
      return image;
    }
  }
  return { ...image, channels: 3, data: toRgb(data) };
}

// RGB from RGBA, in place: the result is the first three quarters of the
// buffer, so no second block of the image's size is taken.
function toRgb(rgba) {
  let to = 0;
  for (let from = 0; from < rgba.length; from += 4) {
    rgba[to] = rgba[from];
    rgba[to + 1] = rgba[from + 1];
    rgba[to + 2] = rgba[from + 2];
    to += 3;
  }
  return rgba.subarray(0, to);
}
