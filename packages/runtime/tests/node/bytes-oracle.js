// Input: lines of hex bytes. Output: one line each, tab-separated: the standard base64 text
// (Buffer) and the SHA-256 hex digest (node:crypto).
'use strict';
const fs = require('fs');
const crypto = require('crypto');
const [input, output] = process.argv.slice(2);
const lines = fs.readFileSync(input, 'utf8').split('\n');
lines.pop();
const out = lines.map((line) => {
  const bytes = Buffer.from(line, 'hex');
  return bytes.toString('base64') + '\t' + crypto.createHash('sha256').update(bytes).digest('hex');
});
fs.writeFileSync(output, out.join('\n') + '\n');
