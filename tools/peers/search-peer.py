#!/usr/bin/env python3
"""Loopback search peer: answers POST /multi_search the way the search service does for the verse
collection, over the published verses of tools/peers/literature-fixture/literature.json.
Keyword ranking (token hits weighted as the client's query_by_weights, prefixes counted),
`<mark>` highlights, the literature_name facet counts, filter_by on literature names in
backticks, pages. The vector part of the hybrid query is read and ignored.

    search-peer.py [--port N] [--lifetime SECONDS] [--key KEY] [--fail-first N]

Checks the "X-TYPESENSE-API-KEY" and "x-typesense-user-id" headers (401 / 400 otherwise) and
refuses a key in the address. Listens on 127.0.0.1 only, prints "http://127.0.0.1:PORT" on its
first line and the key on its second, and stops by itself after the lifetime (default 300 s, at
most 3600 s). --fail-first answers the first N searches with 503 (the client's retry).
"""

import argparse
import json
import os
import re
import secrets
import sys
import threading
import unicodedata
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, quote, urlsplit

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "literature-fixture", "literature.json")
MAX_BODY = 1 << 20
MAX_SEARCHES = 10
MAX_PER_PAGE = 250
WEIGHTS = {"literature_eng": 4, "name_original": 1, "name_transliteration": 1, "name_translation": 2}
TEXT_FIELDS = ["name_original", "name_transliteration", "name_translation"]
TOKEN = re.compile(r"\w+", re.UNICODE)


def folded(text):
    return "".join(c for c in unicodedata.normalize("NFKD", text.casefold()) if not unicodedata.combining(c))


def english(field):
    if isinstance(field, dict):
        return field.get("english") or next(iter(field.values()), "")
    return field or ""


def published(row):
    return row.get("published", True) is not False


def verse_doc(loc, literature, literature_eng, verse):
    name = verse.get("name") or {}
    return {
        "id": loc,
        "loc": loc,
        "literature_name": literature,
        "literature_eng": literature_eng,
        "name_original": name.get("original", ""),
        "name_original_language": name.get("original_language", "san"),
        "name_transliteration": english(name.get("transliteration")),
        "name_translation": english(name.get("translation")),
    }


def load_verses():
    with open(FIXTURE, encoding="utf-8") as f:
        data = json.load(f)
    docs = []

    def chapters(prefix, literature, literature_eng, rows):
        for chapter in rows:
            if not published(chapter):
                continue
            base = f"{prefix}/{chapter['number']}"
            for verse in chapter.get("verses", []):
                if published(verse):
                    docs.append(verse_doc(f"{base}/{verse['number']}", literature, literature_eng, verse))
            for section in chapter.get("sections", []):
                for verse in section.get("verses", []):
                    if published(verse):
                        docs.append(
                            verse_doc(f"{base}/{section['number']}/{verse['number']}", literature, literature_eng, verse))

    for book in data.get("books", []):
        if published(book):
            chapters("/" + quote(book["book_name"]), book["book_name"], english(book["name"].get("translation")),
                     book.get("chapters", []))
    for epic in data.get("epics", []):
        if not published(epic):
            continue
        for book in epic.get("books", []):
            if published(book):
                chapters(f"/{quote(epic['epic_name'])}/{quote(book['book_name'])}",
                         f"{epic['epic_name']}-{book['book_name']}", english(epic["name"].get("translation")),
                         book.get("chapters", []))
    for hymn in data.get("hymns", []):
        if not published(hymn):
            continue
        for verse in hymn.get("verses", []):
            if published(verse):
                docs.append(
                    verse_doc(f"/{quote(hymn['hymn_name'])}/{verse['number']}", hymn["hymn_name"],
                              english(hymn["name"].get("translation")), verse))
    return docs


def tokens(text):
    return [folded(t) for t in TOKEN.findall(text)]


def highlight(text, wanted):
    """The text with every word that starts with a query token wrapped in <mark>."""
    out, last = [], 0
    for m in TOKEN.finditer(text):
        if any(folded(m.group()).startswith(w) for w in wanted):
            out.append(text[last:m.start()])
            out.append("<mark>" + m.group() + "</mark>")
            last = m.end()
    out.append(text[last:])
    return "".join(out)


def score(doc, wanted):
    total = 0
    for field, weight in WEIGHTS.items():
        words = tokens(doc.get(field, ""))
        for w in wanted:
            if w in words:
                total += 3 * weight
            elif any(word.startswith(w) for word in words):
                total += weight
    return total


FILTER = re.compile(r"^literature_name:=\[(`[^`]*`(?:,`[^`]*`)*)\]$")


def parse_filter(text):
    if not text:
        return None
    m = FILTER.match(text)
    if not m:
        raise ValueError("unsupported filter_by")
    return set(v[1:-1] for v in m.group(1).split(","))


def search(docs, params):
    if params.get("collection") != "verse":
        raise ValueError("unknown collection")
    q = params.get("q", "*")
    if not isinstance(q, str) or len(q) > 4096:
        raise ValueError("bad q")
    page = params.get("page", 1)
    per_page = params.get("per_page", 10)
    if not isinstance(page, int) or not isinstance(per_page, int) or page < 1 or not 0 <= per_page <= MAX_PER_PAGE:
        raise ValueError("bad page")
    names = parse_filter(params.get("filter_by", ""))
    wanted = [] if q == "*" else tokens(q)
    ranked = []
    for i, doc in enumerate(docs):
        if names is not None and doc["literature_name"] not in names:
            continue
        s = score(doc, wanted) if wanted else 1
        if s > 0:
            ranked.append((-s, i, doc))
    ranked.sort()
    counts = {}
    for _, _, doc in ranked:
        counts[doc["literature_name"]] = counts.get(doc["literature_name"], 0) + 1
    facet_values = params.get("max_facet_values", 10)
    facet = [{"count": c, "highlighted": v, "value": v} for v, c in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))]
    hits = []
    for neg, _, doc in ranked[(page - 1) * per_page:page * per_page]:
        marks = {}
        for field in TEXT_FIELDS:
            if wanted:
                h = highlight(doc[field], wanted)
                if "<mark>" in h:
                    marks[field] = {"matched_tokens": wanted, "snippet": h}
        hits.append({
            "document": doc,
            "highlight": marks,
            "highlights": [{"field": f, "snippet": v["snippet"], "matched_tokens": wanted} for f, v in marks.items()],
            "text_match": -neg,
        })
    return {
        "facet_counts": [{"counts": facet[:facet_values], "field_name": "literature_name", "sampled": False,
                          "stats": {"total_values": len(facet)}}] if params.get("facet_by") == "literature_name" else [],
        "found": len(ranked),
        "hits": hits,
        "out_of": len(docs),
        "page": page,
        "request_params": {"collection_name": "verse", "per_page": per_page, "q": q},
        "search_cutoff": False,
        "search_time_ms": 0,
    }


def make_handler(docs, key, state):
    class Handler(BaseHTTPRequestHandler):
        server_version = "search-peer"
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def answer(self, status, body):
            data = json.dumps(body, ensure_ascii=False).encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def do_GET(self):
            self.answer(404, {"message": "Not Found"})

        def do_POST(self):
            parts = urlsplit(self.path)
            if parts.path != "/multi_search":
                return self.answer(404, {"message": "Not Found"})
            if "x-typesense-api-key" in {k.lower() for k in parse_qs(parts.query)}:
                return self.answer(400, {"message": "The key belongs in its header."})
            if self.headers.get("X-TYPESENSE-API-KEY") != key:
                return self.answer(401, {"message": "Forbidden - a valid `x-typesense-api-key` header must be sent."})
            user = self.headers.get("x-typesense-user-id", "")
            if not user or len(user) > 256:
                return self.answer(400, {"message": "Missing x-typesense-user-id."})
            try:
                length = int(self.headers.get("Content-Length", "0"))
            except ValueError:
                return self.answer(400, {"message": "Bad length."})
            if length <= 0 or length > MAX_BODY:
                return self.answer(413, {"message": "Body too large."})
            try:
                body = json.loads(self.rfile.read(length).decode("utf-8"))
                searches = body["searches"]
                if not isinstance(searches, list) or not 1 <= len(searches) <= MAX_SEARCHES:
                    raise ValueError("searches")
            except (ValueError, KeyError, TypeError, UnicodeDecodeError):
                return self.answer(400, {"message": "Bad JSON."})
            with state["lock"]:
                state["requests"] += 1
                if state["fail"] > 0:
                    state["fail"] -= 1
                    return self.answer(503, {"message": "Not Ready or Lagging"})
            results = []
            for params in searches:
                try:
                    results.append(search(docs, params))
                except (ValueError, TypeError, AttributeError) as e:
                    results.append({"code": 400, "error": str(e)})
            return self.answer(200, {"results": results})

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--lifetime", type=float, default=300)
    parser.add_argument("--key", default="")
    parser.add_argument("--fail-first", type=int, default=0)
    args = parser.parse_args()
    key = args.key or secrets.token_hex(16)
    docs = load_verses()
    state = {"lock": threading.Lock(), "requests": 0, "fail": max(0, args.fail_first)}
    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(docs, key, state))
    server.daemon_threads = True
    try:
        print(f"http://127.0.0.1:{server.server_address[1]}", flush=True)
        print(key, flush=True)
    except BrokenPipeError:
        # A starter that read only the address has closed the pipe: serve on regardless.
        sys.stdout = open(os.devnull, "w")
    timer = threading.Timer(max(1.0, min(args.lifetime, 3600.0)), server.shutdown)
    timer.daemon = True
    timer.start()
    try:
        server.serve_forever()
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
