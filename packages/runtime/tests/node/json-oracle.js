// Input: one JSON document per line as hex bytes (possibly with ill-formed UTF-8 inside its
// strings). Output: one line each, tab-separated, the hex of JSON.stringify(JSON.parse(text))
// and of JSON.stringify(JSON.parse(text), null, 2), the text being read from the bytes as
// UTF-8 the way Node reads them.
'use strict';
const fs = require('fs');
const [input, output] = process.argv.slice(2);
const lines = fs.readFileSync(input, 'utf8').split('\n').filter((l) => l.length > 0);
const hex = (s) => Buffer.from(s, 'utf8').toString('hex');
const out = [];
for (const line of lines) {
  const value = JSON.parse(Buffer.from(line, 'hex').toString('utf8'));
  out.push([hex(JSON.stringify(value)), hex(JSON.stringify(value, null, 2))].join('\t'));
}
fs.writeFileSync(output, out.join('\n') + '\n');
