// The Download's file name: the input's without its extension, then
// "-morvane.png" ("holiday.jpg" gives "holiday-morvane.png").
export function downloadName(inputName) {
  const base = String(inputName || '').replace(/\.[^./\\]*$/, '') || 'image';
  return `${base}-morvane.png`;
}
