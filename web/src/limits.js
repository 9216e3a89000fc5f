// The largest image the page takes. The Download holds the image twice in
// the core's memory (the original stays for the preview) and the run's own
// copy of it, up to 12 bytes a pixel in all, then the PNG encoder's buffers
// beside them: at this limit some 2.5 GB in a tab, which 64-bit desktop
// browsers give and the core's 4 GB of memory holds.
import { ImageError } from './imageError.js';

export const maxPixels = 100_000_000;

export function checkSize(width, height) {
  if (!(width > 0 && height > 0)) {
    throw new ImageError('This image has no pixels.');
  }
  if (width * height > maxPixels) {
    const megapixels = (width * height / 1e6).toFixed(0);
    throw new ImageError(
      `This image is ${width} x ${height} pixels (${megapixels} megapixels). The page takes images of up to ${maxPixels / 1e6} megapixels: scale it down or crop it, or use the morvane command.`);
  }
}
