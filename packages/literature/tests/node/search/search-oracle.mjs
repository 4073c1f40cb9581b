// Reference answers for the search tests: addresses through URLSearchParams and the
// multi_search body that typesense-instantsearch-adapter builds from the same InstantSearch
// requests (the page's refinement list on literature_name, 10 hits a page).
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";

// The adapter's bundle looks for a browser global.
globalThis.self = globalThis;
const require = createRequire(import.meta.url);
const bundle = require("typesense-instantsearch-adapter/dist/typesense-instantsearch-adapter.js");
const TypesenseInstantsearchAdapter = bundle.default ?? bundle;

const [, , inPath, outPath] = process.argv;
const input = JSON.parse(readFileSync(inPath, "utf8"));

function routeUrl(pairs) {
  const search = new URLSearchParams(pairs).toString();
  return search ? `/search?${search}` : "/search";
}

function instantsearchRequests(s) {
  const base = {
    query: s.query,
    hitsPerPage: 10,
    maxValuesPerFacet: 20,
    page: s.page - 1,
    facets: ["literature_name"],
    highlightPreTag: "__ais-highlight__",
    highlightPostTag: "__/ais-highlight__",
    tagFilters: "",
  };
  if (s.literature.length === 0) return [{ indexName: "verse", params: base }];
  const refined = s.literature.map((n) => `literature_name:${n}`);
  return [
    { indexName: "verse", params: { ...base, facetFilters: [refined] } },
    {
      indexName: "verse",
      params: {
        query: s.query,
        hitsPerPage: 0,
        page: 0,
        analytics: false,
        clickAnalytics: false,
        maxValuesPerFacet: 20,
        facets: "literature_name",
        highlightPreTag: "__ais-highlight__",
        highlightPostTag: "__/ais-highlight__",
      },
    },
  ];
}

async function adapterBody(s) {
  const adapter = new TypesenseInstantsearchAdapter({
    server: { apiKey: "k".repeat(32), nodes: [{ host: "search.example.test", port: 443, protocol: "https" }] },
    collectionSpecificSearchParameters: s.collections,
  });
  let captured = null;
  adapter.typesenseClient.multiSearch.perform = async (request) => {
    captured = request;
    return { results: request.searches.map(() => ({ found: 0, hits: [], page: 1, facet_counts: [] })) };
  };
  await adapter.searchClient.search(instantsearchRequests(s));
  return captured;
}

const out = { urls: [], parsed: [], bodies: [] };
for (const pairs of input.routes) out.urls.push(routeUrl(pairs));
for (const query of input.queries) out.parsed.push([...new URLSearchParams(query)]);
for (const s of input.bodies) out.bodies.push(await adapterBody(s));
writeFileSync(outPath, JSON.stringify(out));
