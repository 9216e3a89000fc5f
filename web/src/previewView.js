// The preview: a window of the image at one image pixel to one screen pixel
// (device pixel), over a frame that scrolls over the whole image with its
// scroll bars, the wheel, the keyboard (arrows, Page Up and Down, Home, End,
// once the frame has the focus), touch, or by dragging with the mouse.
//
// The frame scrolls an empty spacer of the image's size in CSS pixels; the
// canvas lies over the frame's visible part and shows the window of the image
// under it, which the page fills from the worker.
export class PreviewView {
  // onWindow(window) is called whenever the window moves or changes size.
  constructor(frame, scroller, spacer, canvas, onWindow) {
    this.frame = frame;
    this.scroller = scroller;
    this.spacer = spacer;
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.onWindow = onWindow;
    this.image = null; // { width, height }
    this.ratio = devicePixelRatio;

    scroller.addEventListener('scroll', () => this.changed(), { passive: true });
    new ResizeObserver(() => this.layout()).observe(scroller);
    this.watchRatio();
    this.enableDragging();
  }

  // A new image: the frame takes its size, centred on its middle.
  setImage(width, height) {
    this.image = { width, height };
    this.layout();
    const { scroller } = this;
    scroller.scrollLeft = (scroller.scrollWidth - scroller.clientWidth) / 2;
    scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) / 2;
    this.changed();
  }

  // The image's pixels under the frame now: { x, y, width, height }.
  window() {
    const { image, scroller, ratio } = this;
    const width = Math.min(image.width, Math.round(scroller.clientWidth * ratio));
    const height = Math.min(image.height, Math.round(scroller.clientHeight * ratio));
    const clamp = (v, max) => Math.max(0, Math.min(max, Math.round(v)));
    return {
      x: clamp(scroller.scrollLeft * ratio, image.width - width),
      y: clamp(scroller.scrollTop * ratio, image.height - height),
      width,
      height,
    };
  }

  // Paints pixels (RGBA) of the window `at`, where the canvas now shows
  // the window `window()`: a window that has moved since it was asked for is
  // drawn where its pixels now lie.
  paint(at, pixels) {
    const now = this.window();
    if (this.canvas.width !== now.width || this.canvas.height !== now.height) {
      return;
    }
    const data = new ImageData(new Uint8ClampedArray(pixels), at.width, at.height);
    this.context.putImageData(data, at.x - now.x, at.y - now.y);
    // Where the canvas's first pixel lies in the image.
    this.canvas.dataset.x = String(now.x);
    this.canvas.dataset.y = String(now.y);
  }

  layout() {
    if (!this.image) {
      return;
    }
    const { image, spacer, canvas, ratio } = this;
    spacer.style.width = `${image.width / ratio}px`;
    spacer.style.height = `${image.height / ratio}px`;
    const window = this.window();
    if (canvas.width !== window.width || canvas.height !== window.height) {
      canvas.width = window.width;
      canvas.height = window.height;
    }
    canvas.style.width = `${window.width / ratio}px`;
    canvas.style.height = `${window.height / ratio}px`;
    this.changed();
  }

  changed() {
    if (this.image) {
      this.onWindow(this.window());
    }
  }

  // The display's scale changes when the page is zoomed or moved to another
  // screen: the window keeps the image point at its middle.
  watchRatio() {
    const query = matchMedia(`(resolution: ${devicePixelRatio}dppx)`);
    query.addEventListener(
      'change',
      () => {
        const { scroller } = this;
        const middle = this.image && {
          x: (scroller.scrollLeft + scroller.clientWidth / 2) * this.ratio,
          y: (scroller.scrollTop + scroller.clientHeight / 2) * this.ratio,
        };
        this.ratio = devicePixelRatio;
        this.layout();
        if (middle) {
          scroller.scrollLeft = middle.x / this.ratio - scroller.clientWidth / 2;
          scroller.scrollTop = middle.y / this.ratio - scroller.clientHeight / 2;
        }
        this.watchRatio();
      },
      { once: true });
  }

  // Dragging with a mouse or pen moves the image with the pointer; touch
  // scrolls the frame natively.
  enableDragging() {
    const { scroller } = this;
    let last = null;
    scroller.addEventListener('pointerdown', (event) => {
      if (event.pointerType === 'touch' || event.button !== 0 || !this.image) {
        return;
      }
      last = { x: event.clientX, y: event.clientY };
      scroller.setPointerCapture(event.pointerId);
      scroller.classList.add('dragging');
      event.preventDefault();
    });
    scroller.addEventListener('pointermove', (event) => {
      if (!last) {
        return;
      }
      scroller.scrollLeft -= event.clientX - last.x;
      scroller.scrollTop -= event.clientY - last.y;
      last = { x: event.clientX, y: event.clientY };
    });
    const end = () => {
      last = null;
      scroller.classList.remove('dragging');
    };
    scroller.addEventListener('pointerup', end);
    scroller.addEventListener('pointercancel', end);
  }
}
