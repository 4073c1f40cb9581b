#!/usr/bin/env node
// Loopback GraphQL peer of the literature reader: answers the reader's operations from the small
// fixture in ../literature-fixture, published rows only, with favourites kept in memory and owned
// by the user claim ("sub") of an HS256 token signed with the run's key.
//
//   node peer.mjs [--port N] [--lifetime SECONDS] [--fixture FILE]
//
// The key is KIRAV_GRAPHQL_PEER_KEY (hex) when set, else a random one printed as "key=<hex>" on the
// second line. Listens on 127.0.0.1 only, prints "http://127.0.0.1:PORT/v1/graphql" on its first
// line, takes POST only, and stops by itself after the lifetime (default 300 s, at most 3600 s).
import { createHmac, createHash, randomBytes, timingSafeEqual } from 'node:crypto';
import { readFileSync } from 'node:fs';
import http from 'node:http';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildSchema, GraphQLError, getNamedType, isListType, getNullableType } from 'graphql';
import { createHandler } from 'graphql-http/lib/use/http';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const port = Number(option('--port', '0'));
const lifetime = Math.min(Math.max(Number(option('--lifetime', '300')) || 300, 1), 3600);
const fixturePath = option('--fixture', join(here, '..', 'literature-fixture', 'literature.json'));
const MAX_BODY = 64 * 1024;

const keyHex = process.env.KIRAV_GRAPHQL_PEER_KEY || randomBytes(32).toString('hex');
const key = Buffer.from(keyHex, 'hex');

// Deterministic ids: the same fixture gives the same UUIDs on every run.
const uuidOf = (label) => {
  const h = createHash('sha256').update(label).digest('hex');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-4${h.slice(13, 16)}-a${h.slice(17, 20)}-${h.slice(20, 32)}`;
};

// Flattens the nested fixture into tables; totals come from the rows themselves.
export function loadTables(fixture) {
  const t = { literature: [], epic: [], book: [], chapter: [], section: [], verse: [], hymn: [], document: [],
    blog: [], tag: [], literature_tag: [], user_fav_verse: [] };
  const tagIds = new Map();
  const withText = (row, label) => {
    for (const f of ['name', 'description', 'content']) {
      const v = row[f];
      if (v && typeof v === 'object') {
        v._id = uuidOf(`${label}:${f}`);
        v.translation = { _id: uuidOf(`${label}:${f}:tr`), english: null, hindi: null, ...(v.translation || {}) };
        v.transliteration = { _id: uuidOf(`${label}:${f}:tl`), english: null, hindi: null, ...(v.transliteration || {}) };
      }
    }
  };
  const tagsOf = (row, label, names = []) => {
    for (const n of names) {
      if (!tagIds.has(n)) {
        tagIds.set(n, uuidOf(`tag:${n}`));
        t.tag.push({ _id: tagIds.get(n), tag_name: n, name: null });
      }
      t.literature_tag.push({ _id: uuidOf(`${label}:tag:${n}`), literature_id: row._id, tag_id: tagIds.get(n) });
    }
  };
  const verses = (list, label, links) => {
    for (const v of list || []) {
      const row = { published: true, verse_name: null, description: null, chapter_id: null, section_id: null,
        hymn_id: null, ...v, ...links, _id: uuidOf(`${label}/${v.number}`) };
      withText(row, `${label}/${v.number}`);
      t.verse.push(row);
    }
    return (list || []).filter((v) => v.published !== false).length;
  };
  const chapters = (list, label, links) => {
    let total = 0;
    for (const c of list || []) {
      const cl = `${label}/${c.number}`;
      const row = { published: true, document_id: null, book_id: null, chapter_name: null, description: null,
        content: null, ...c, ...links, _id: uuidOf(cl) };
      delete row.sections;
      delete row.verses;
      withText(row, cl);
      if (c.sections) {
        row.chapter_type = 'sectioned';
        row.total_sections = c.sections.filter((s) => s.published !== false).length;
        row.total_verses = 0;
        for (const s of c.sections) {
          const sl = `${cl}/${s.number}`;
          const srow = { published: true, section_name: null, description: null, ...s, chapter_id: row._id,
            _id: uuidOf(sl) };
          delete srow.verses;
          withText(srow, sl);
          srow.total_verses = verses(s.verses, sl, { chapter_id: row._id, section_id: srow._id });
          if (srow.published) row.total_verses += srow.total_verses;
          t.section.push(srow);
        }
      } else {
        row.chapter_type = c.chapter_type || 'unsectioned';
        row.total_sections = 0;
        row.total_verses = verses(c.verses, cl, { chapter_id: row._id });
      }
      if (row.published) total += row.total_verses;
      t.chapter.push(row);
    }
    return total;
  };
  const book = (b, label, epic) => {
    const row = { published: true, publisher_id: null, book_type: epic ? 'epic' : 'classic', chapter_phonetic: null,
      verse_phonetic: null, primary_language: 'san', description: null, number: null, ...b,
      epic_id: epic ? epic._id : null, _id: uuidOf(label) };
    delete row.chapters;
    delete row.tags;
    withText(row, label);
    row.total_chapters = (b.chapters || []).filter((c) => c.published !== false).length;
    row.total_verses = chapters(b.chapters, label, { book_id: row._id });
    tagsOf(row, label, b.tags);
    t.book.push(row);
    if (!epic) t.literature.push({ _id: uuidOf(`lit:${label}`), literature_name: row.book_name, literature_type: 'book', published: row.published });
    return row;
  };
  for (const b of fixture.books || []) book(b, `book:${b.book_name}`, null);
  for (const e of fixture.epics || []) {
    const label = `epic:${e.epic_name}`;
    const row = { published: true, publisher_id: null, primary_language: 'san', description: null, ...e, _id: uuidOf(label) };
    delete row.books;
    delete row.tags;
    withText(row, label);
    row.total_books = 0;
    row.total_chapters = 0;
    row.total_verses = 0;
    for (const b of e.books || []) {
      const br = book(b, `${label}/${b.book_name}`, row);
      if (br.published) {
        row.total_books += 1;
        row.total_chapters += br.total_chapters;
        row.total_verses += br.total_verses;
      }
    }
    tagsOf(row, label, e.tags);
    t.epic.push(row);
    t.literature.push({ _id: uuidOf(`lit:${label}`), literature_name: row.epic_name, literature_type: 'epic', published: row.published });
  }
  for (const h of fixture.hymns || []) {
    const label = `hymn:${h.hymn_name}`;
    const row = { published: true, publisher_id: null, primary_language: 'san', description: null, ...h, _id: uuidOf(label) };
    delete row.verses;
    delete row.tags;
    withText(row, label);
    row.total_verses = verses(h.verses, label, { hymn_id: row._id });
    tagsOf(row, label, h.tags);
    t.hymn.push(row);
    t.literature.push({ _id: uuidOf(`lit:${label}`), literature_name: row.hymn_name, literature_type: 'hymn', published: row.published });
  }
  for (const d of fixture.documents || []) {
    const label = `document:${d.document_name}`;
    const row = { published: true, document_type: 'content', primary_language: 'en', ...d, _id: uuidOf(label) };
    delete row.chapters;
    withText(row, label);
    row.total_chapters = (d.chapters || []).length;
    chapters(d.chapters, label, { document_id: row._id });
    t.document.push(row);
  }
  for (const b of fixture.blogs || []) {
    const label = `blog:${b.blog_name}`;
    const row = { published: true, media: null, updated_at: b.created_at, description: null, ...b, _id: uuidOf(label) };
    withText(row, label);
    t.blog.push(row);
  }
  return t;
}

const tables = loadTables(JSON.parse(readFileSync(fixturePath, 'utf8')));
const byId = new Map();
for (const [type, rows] of Object.entries(tables))
  for (const r of rows) {
    Object.defineProperty(r, '__type', { value: type, enumerable: false });
    byId.set(r._id, r);
  }

const visible = (row) => row && row.published !== false;
const single = (row, field) => {
  const target = byId.get(row[`${field}_id`]);
  return visible(target) ? target : null;
};

function matches(row, where) {
  if (!where) return true;
  for (const [field, cond] of Object.entries(where)) {
    if (cond === null || cond === undefined) continue;
    if (field === '_and') {
      if (!cond.every((c) => matches(row, c))) return false;
      continue;
    }
    const comparison = ['_eq', '_gte', '_lte', '_is_null'].some((k) => k in cond);
    if (comparison) {
      const v = row[field] ?? null;
      if ('_eq' in cond && v !== cond._eq) return false;
      if ('_gte' in cond && !(v !== null && v >= cond._gte)) return false;
      if ('_lte' in cond && !(v !== null && v <= cond._lte)) return false;
      if ('_is_null' in cond && (v === null) !== cond._is_null) return false;
    } else {
      const related = single(row, field);
      if (!related || !matches(related, cond)) return false;
    }
  }
  return true;
}

function list(rows, { where, order_by, limit, offset }) {
  let out = rows.filter((r) => visible(r) && matches(r, where));
  const orders = (Array.isArray(order_by) ? order_by : order_by ? [order_by] : []).flatMap((o) => Object.entries(o));
  if (orders.length)
    out = out
      .map((r, i) => [r, i])
      .sort(([a, i], [b, j]) => {
        for (const [f, dir] of orders) {
          const x = a[f] ?? null;
          const y = b[f] ?? null;
          if (x !== y) return (x === null ? 1 : y === null ? -1 : x < y ? -1 : 1) * (dir === 'desc' ? -1 : 1);
        }
        return i - j;
      })
      .map(([r]) => r);
  const start = Math.max(0, offset || 0);
  return out.slice(start, limit === undefined || limit === null ? undefined : start + Math.max(0, limit));
}

const children = { books: ['book', 'epic_id'], chapters: ['chapter', null], sections: ['section', 'chapter_id'],
  verses: ['verse', null], tags: ['literature_tag', 'literature_id'] };

function childRows(parent, field) {
  const [table, link] = children[field];
  if (field === 'chapters') {
    const key = parent.__type === 'document' ? 'document_id' : 'book_id';
    return tables.chapter.filter((r) => r[key] === parent._id);
  }
  if (field === 'verses') {
    const key = parent.__type === 'hymn' ? 'hymn_id' : parent.__type === 'section' ? 'section_id' : 'chapter_id';
    return tables.verse.filter((r) => r[key] === parent._id);
  }
  return tables[table].filter((r) => r[link] === parent._id);
}

const schema = buildSchema(readFileSync(join(here, 'schema.graphql'), 'utf8'));
for (const type of Object.values(schema.getTypeMap())) {
  if (type.name.startsWith('__') || !type.getFields || type.getInterfaces === undefined) continue;
  for (const field of Object.values(type.getFields())) {
    const named = getNamedType(field.type).name;
    if (type.name === 'query_root' || type.name === 'mutation_root') continue;
    if (children[field.name] && isListType(getNullableType(field.type)))
      field.resolve = (parent, a) => list(childRows(parent, field.name), a);
    else if (named in tables && !(field.name in children) && field.name !== '_id')
      field.resolve = (parent) => single(parent, field.name);
  }
}

const userOf = (ctx) => {
  if (!ctx.user) throw new GraphQLError('Favourites need a signed-in account.', { extensions: { code: 'access-denied' } });
  return ctx.user;
};
const query = schema.getQueryType().getFields();
for (const name of ['literature', 'epic', 'book', 'chapter', 'hymn', 'document', 'blog'])
  query[name].resolve = (_, a) => list(tables[name], a);
query.user_fav_verse.resolve = (_, a, ctx) => {
  const user = userOf(ctx);
  return list(tables.user_fav_verse.filter((r) => r.user_id === user), a);
};
const mutation = schema.getMutationType().getFields();
mutation.insert_user_fav_verse_one.resolve = (_, { object }, ctx) => {
  const user = userOf(ctx);
  if (object.user_id !== user) throw new GraphQLError('permission denied', { extensions: { code: 'permission-error' } });
  const verse = byId.get(object.verse_id);
  if (!verse || verse.__type !== 'verse' || !visible(verse))
    throw new GraphQLError('Foreign key violation.', { extensions: { code: 'constraint-violation' } });
  if (tables.user_fav_verse.some((r) => r.user_id === user && r.verse_id === object.verse_id))
    throw new GraphQLError('Uniqueness violation.', { extensions: { code: 'constraint-violation' } });
  const row = { _id: uuidOf(`fav:${user}:${object.verse_id}:${Date.now()}:${Math.random()}`), user_id: user,
    verse_id: object.verse_id, created_at: new Date().toISOString() };
  Object.defineProperty(row, '__type', { value: 'user_fav_verse', enumerable: false });
  tables.user_fav_verse.push(row);
  return row;
};
mutation.delete_user_fav_verse.resolve = (_, { where }, ctx) => {
  const user = userOf(ctx);
  const before = tables.user_fav_verse.length;
  tables.user_fav_verse = tables.user_fav_verse.filter((r) => !(r.user_id === user && matches(r, where)));
  return { affected_rows: before - tables.user_fav_verse.length };
};

const b64url = (buf) => Buffer.from(buf).toString('base64url');
// An HS256 token of the run's key: the claims, or null for anything else.
function verify(token) {
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  try {
    const header = JSON.parse(Buffer.from(parts[0], 'base64url').toString('utf8'));
    if (header.alg !== 'HS256') return null;
    const expected = createHmac('sha256', key).update(`${parts[0]}.${parts[1]}`).digest();
    const given = Buffer.from(parts[2], 'base64url');
    if (given.length !== expected.length || !timingSafeEqual(given, expected)) return null;
    const claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
    if (typeof claims.exp === 'number' && claims.exp * 1000 < Date.now()) return null;
    return claims;
  } catch {
    return null;
  }
}
export const sign = (claims) => {
  const head = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
  const body = b64url(JSON.stringify(claims));
  return `${head}.${body}.${b64url(createHmac('sha256', key).update(`${head}.${body}`).digest())}`;
};

const handler = createHandler({
  schema,
  context: (req) => {
    const auth = req.raw.headers.authorization || '';
    const claims = auth.startsWith('Bearer ') ? verify(auth.slice(7)) : null;
    if (!claims) return [JSON.stringify({ errors: [{ message: 'Invalid token.' }] }), { status: 401, statusText: 'Unauthorized' }];
    const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
    return { user: typeof claims.sub === 'string' && uuid.test(claims.sub) ? claims.sub : null };
  },
});

const server = http.createServer((req, res) => {
  const path = new URL(req.url, 'http://127.0.0.1').pathname;
  if (path !== '/v1/graphql') {
    res.writeHead(404).end();
    return;
  }
  if (req.method !== 'POST') {
    res.writeHead(405, { Allow: 'POST' }).end();
    return;
  }
  if (Number(req.headers['content-length'] || 0) > MAX_BODY) {
    res.writeHead(413).end();
    return;
  }
  handler(req, res).catch(() => {
    if (!res.headersSent) res.writeHead(500);
    res.end();
  });
});
server.listen(port, '127.0.0.1', () => {
  process.stdout.write(`http://127.0.0.1:${server.address().port}/v1/graphql\n`);
  if (!process.env.KIRAV_GRAPHQL_PEER_KEY) process.stdout.write(`key=${keyHex}\n`);
});
setTimeout(() => process.exit(0), lifetime * 1000);
