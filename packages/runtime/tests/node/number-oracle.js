// Input: lines "<16 hex digits of the IEEE-754 bits> <max digits>". Output: one line each,
// tab-separated: String(x), Math.round(x) ("-0" for negative zero), then x.toFixed(k) for
// k = 0 .. max digits.
'use strict';
const fs = require('fs');
const [input, output] = process.argv.slice(2);
const view = new DataView(new ArrayBuffer(8));
const lines = fs.readFileSync(input, 'utf8').split('\n').filter((l) => l.length > 0);
const out = [];
for (const line of lines) {
  const [hex, max] = line.split(' ');
  view.setBigUint64(0, BigInt('0x' + hex));
  const x = view.getFloat64(0);
  const r = Math.round(x);
  const fields = [String(x), Object.is(r, -0) ? '-0' : String(r)];
  for (let k = 0; k <= Number(max); k++) fields.push(x.toFixed(k));
  out.push(fields.join('\t'));
}
fs.writeFileSync(output, out.join('\n') + '\n');
