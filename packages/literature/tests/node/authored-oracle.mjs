// Authored bodies as the page reads them with Markdoc and the two tags of the stored texts,
// and link and image destinations through WHATWG URL.
// Input: {bodies: [text], urls: [{target, base, kind: "link"|"image"}]}.
// Output: {trees: [{ok, tree}], urls: [href|null]}; a tree is {name, attributes?, children} with
// texts as strings, adjacent texts joined.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, 'markdoc', 'package.json'));
const Markdoc = require('@markdoc/markdoc');

const config = {
  tags: {
    devanagari: {
      render: 'devanagari',
      selfClosing: true,
      attributes: {
        text: { type: String, required: true },
        blockquote: { type: Boolean, default: false },
        script: { type: String, default: 'devanagari' },
      },
    },
    image: {
      render: 'image',
      selfClosing: true,
      attributes: Object.fromEntries(
        [['width', Number], ['height', Number], ...['src', 'srcDark', 'mobileSrc', 'mobileSrcDark', 'trail', 'alt'].map((k) => [k, String])].map(
          ([k, type]) => [k, { type }],
        ),
      ),
    },
  },
};

const plain = (node) => {
  if (typeof node === 'string') return node;
  if (node === null || typeof node !== 'object') return String(node ?? '');
  const children = [];
  for (const child of node.children ?? []) {
    const c = plain(child);
    if (typeof c === 'string') {
      if (c === '') continue;
      if (typeof children.at(-1) === 'string') children[children.length - 1] += c;
      else children.push(c);
    } else children.push(c);
  }
  const out = { name: node.name };
  if (node.attributes && Object.keys(node.attributes).length) out.attributes = node.attributes;
  out.children = children;
  return out;
};

const read = (body) => {
  try {
    const ast = Markdoc.parse(body);
    const errors = Markdoc.validate(ast, config).filter((e) => e.error.level === 'error' || e.error.level === 'critical');
    if (errors.length) return { ok: false, tree: null, errors: errors.map((e) => e.error.message) };
    return { ok: true, tree: plain(Markdoc.transform(ast, config)) };
  } catch (e) {
    return { ok: false, tree: null, errors: [String(e)] };
  }
};

const authoredUrl = ({ target, base, kind }) => {
  try {
    const u = new URL(target, base);
    if (u.username !== '' || u.password !== '') return null;
    if (u.protocol === 'https:') return u.href;
    if (u.protocol === 'mailto:' && kind === 'link') return u.href;
    return null;
  } catch {
    return null;
  }
};

const [input, output] = process.argv.slice(2);
const { bodies, urls } = JSON.parse(readFileSync(input, 'utf8'));
writeFileSync(output, JSON.stringify({ trees: bodies.map(read), urls: urls.map(authoredUrl) }));
