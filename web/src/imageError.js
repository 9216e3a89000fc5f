// An error whose message is written for the person who chose the file, and
// is shown to them as it is.
export class ImageError extends Error {}
