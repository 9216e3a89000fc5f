// The Download's PNG, through fast-png: the filtered pixels exactly as they
// are, alpha not premultiplied (a canvas would change the colour under
// transparent pixels).
import { encode } from 'fast-png';

// A PNG Blob of width x height pixels of `channels` bytes (1 gray, 2 gray
// and alpha, 3 RGB, 4 RGBA).
export function encodePng(pixels, width, height, channels) {
  const bytes = encode({ width, height, data: pixels, channels, depth: 8 });
  return new Blob([bytes], { type: 'image/png' });
}
