// The library search of the page: fuse.js 7 with its defaults over the four name fields.
// Input: {items: [{original, number, transliteration, translation}], queries: [text]}.
// Output: for each query, the list of [refIndex, score] in rank order.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', '..');
const require = createRequire(join(root, 'tools', 'peers', 'graphql-peer', 'package.json'));
const Fuse = require('fuse.js');
const [input, output] = process.argv.slice(2);
const { items, queries } = JSON.parse(readFileSync(input, 'utf8'));
const docs = items.map((i) => ({
  name: { original: i.original ?? undefined, transliteration: { english: i.transliteration ?? undefined },
    translation: { english: i.translation ?? undefined } },
  number: i.number ?? undefined,
}));
const fuse = new Fuse(docs, {
  keys: ['name.original', 'number', 'name.transliteration.english', 'name.translation.english'],
  includeScore: true,
});
const version = JSON.parse(readFileSync(join(root, 'tools', 'peers', 'graphql-peer', 'node_modules', 'fuse.js', 'package.json'), 'utf8')).version;
writeFileSync(output, JSON.stringify({ version, results: queries.map((q) => fuse.search(q).map((r) => [r.refIndex, r.score ?? 0])) }));
