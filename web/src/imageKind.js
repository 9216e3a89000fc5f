// The kind of image a file holds, from its first bytes (kindBytes of them),
// whatever its name or type says.
export const kindBytes = 64;

const text = (bytes, offset, length) => String.fromCharCode(...bytes.subarray(offset, offset + length));

// 'png', 'jpeg', 'webp', 'gif', 'bmp', 'avif' or 'other'.
export function imageKind(bytes) {
  const at = (offset, ...values) => values.every((v, i) => bytes[offset + i] === v);
  if (at(0, 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)) {
    return 'png';
  }
  if (at(0, 0xff, 0xd8, 0xff)) {
    return 'jpeg';
  }
  if (text(bytes, 0, 4) === 'RIFF' && text(bytes, 8, 4) === 'WEBP') {
    return 'webp';
  }
  if (text(bytes, 0, 6) === 'GIF87a' || text(bytes, 0, 6) === 'GIF89a') {
    return 'gif';
  }
  if (text(bytes, 0, 2) === 'BM') {
    return 'bmp';
  }
  if (isAvif(bytes)) {
    return 'avif';
  }
  return 'other';
}

// An ISO media file (its first box 'ftyp') whose major or compatible brands
// include AVIF's, still or sequence, as far as the bytes given hold them.
function isAvif(bytes) {
  if (bytes.length < 16 || text(bytes, 4, 4) !== 'ftyp') {
    return false;
  }
  const boxEnd = Math.min(bytes.length, ((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]) >>> 0);
  const brands = [text(bytes, 8, 4)];
  for (let offset = 16; offset + 4 <= boxEnd; offset += 4) {
    brands.push(text(bytes, offset, 4));
  }
  return brands.includes('avif') || brands.includes('avis');
}
