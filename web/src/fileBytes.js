// A file's bytes read part by part, for headers that may lie anywhere in
// it: each read that falls outside the part kept takes a new part from
// there, so that walking from one segment or box to the next reads little
// of the file and most steps none.
const partBytes = 64 * 1024;

export class FileBytes {
  constructor(file) {
    this.file = file;
    this.size = file.size;
    this.start = 0;
    this.part = new Uint8Array(0);
  }

  // The `length` bytes at offset, fewer where the file ends before them
  // (none at or past its end).
  async read(offset, length) {
    const end = Math.min(offset + length, this.size);
    if (offset < 0 || offset >= end) {
      return new Uint8Array(0);
    }
    if (offset < this.start || end > this.start + this.part.length) {
      const partEnd = Math.min(this.size, offset + Math.max(length, partBytes));
      this.part = new Uint8Array(await this.file.slice(offset, partEnd).arrayBuffer());
      this.start = offset;
    }
    return this.part.subarray(offset - this.start, end - this.start);
  }
}
