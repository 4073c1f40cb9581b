// Input: lines of hex bytes (a UTF-8 text, possibly ill-formed) and a unit count, separated
// by a space. Output: one line each, tab-separated: the hex of the decoded text re-encoded
// (what Node makes of the bytes), its length in UTF-16 units, the hex of trim(), and the hex
// of the longest prefix of at most the given units that does not split a surrogate pair.
// A first line "whitespace" instead asks for every code point that trim() removes.
'use strict';
const fs = require('fs');
const [input, output] = process.argv.slice(2);
const lines = fs.readFileSync(input, 'utf8').split('\n').filter((l) => l.length > 0);
const hex = (s) => Buffer.from(s, 'utf8').toString('hex');
const out = [];
if (lines[0] === 'whitespace') {
  for (let cp = 0; cp <= 0x10ffff; cp++) {
    if (cp >= 0xd800 && cp <= 0xdfff) continue;
    if (String.fromCodePoint(cp).trim() === '') out.push(cp.toString(16));
  }
} else {
  for (const line of lines) {
    const [bytes, units] = line.split(' ');
    const s = Buffer.from(bytes, 'hex').toString('utf8');
    let n = Number(units);
    if (n > s.length) n = s.length;
    let cut = s.slice(0, n);
    const last = cut.charCodeAt(cut.length - 1);
    if (cut.length > 0 && last >= 0xd800 && last <= 0xdbff) cut = cut.slice(0, -1);
    out.push([hex(s), String(s.length), hex(s.trim()), hex(cut)].join('\t'));
  }
}
fs.writeFileSync(output, out.join('\n') + '\n');
