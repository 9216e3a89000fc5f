// Whether a file holds the whole image: the browser shows a cut JPEG as far
// as it goes and fills the rest with grey, which the Download would keep as
// if it were the photo. (fast-png refuses a cut PNG itself.)

// Whether a JPEG's data runs to its end-of-image marker. Follows the
// segments, and through each scan's data to the marker after it, up to the
// first end-of-image (anything after it, such as a video appended by a
// phone, is not looked at).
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

// Whether a WebP file holds all the bytes its RIFF header (in its first 8
// bytes, `head`) counts.
export function webpIsComplete(head, fileSize) {
  if (head.length < 8) {
    return false;
  }
  const riffSize = (head[4] | (head[5] << 8) | (head[6] << 16) | (head[7] << 24)) >>> 0;
  return fileSize >= riffSize + 8;
}
