// What a virtual card's record log (`dotsign-cli sim --record`) says it received.
import fs from 'node:fs';

// The frames of program `n` a card log holds, last send only: the hex of
// each index, data block and end frame, in order.
export function programFrames(logFile, n) {
  const lines = fs.readFileSync(logFile, 'utf8').split('\n');
  const mine = new RegExp(`#\\s*(program index ${n} |data block program ${n} |end of program ${n},)`);
  let frames = [];
  for (const line of lines) {
    if (!mine.test(line)) continue;
    if (/program index/.test(line)) frames = []; // a new download of the program starts
    frames.push(line.split('#')[0].trim());
  }
  return frames;
}
