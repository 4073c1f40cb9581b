// Input: one stream per line, as hex bytes. Output: one JSON line per stream, what the
// reference parser gives for the bytes decoded as the page decodes them (TextDecoder, which
// drops one leading byte order mark): {"events":[{id?,event?,data}],"retry":n|null}.
import fs from 'node:fs';
import { createParser } from 'eventsource-parser';

const [input, output] = process.argv.slice(2);
const lines = fs.readFileSync(input, 'utf8').split('\n');
const out = [];
for (const line of lines) {
  if (line === '') continue;
  const hex = line === '-' ? '' : line;
  const text = new TextDecoder().decode(Buffer.from(hex, 'hex'));
  const events = [];
  let retry = null;
  const parser = createParser({
    onEvent: (e) => {
      const o = {};
      if (e.id !== undefined) o.id = e.id;
      if (e.event !== undefined) o.event = e.event;
      o.data = e.data;
      events.push(o);
    },
    onRetry: (n) => {
      retry = n;
    },
  });
  parser.feed(text);
  out.push(JSON.stringify({ events, retry }));
}
fs.writeFileSync(output, out.join('\n') + '\n');
