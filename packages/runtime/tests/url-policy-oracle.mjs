// The service policy written over Node's WHATWG URL, as the page writes it: the reference the
// C++ policy must agree with. Reads a JSON table (argv[2]) and prints the outcomes as JSON.
import { readFileSync } from "node:fs";

const ENCODED = /%2e|%2f|%5c|%25/i;
const LOOPBACK = ["localhost", "127.0.0.1", "[::1]"];
const API_PATHS = ["auth/user", "duzeziri/chat", "duzeziri/account", "reader/translation", "labs/translation",
  "auth/google/translate"];

function parse(text, base) {
  try {
    return base === undefined ? new URL(text) : new URL(text, base);
  } catch {
    return null;
  }
}

function checkSetting(name, raw, development) {
  const value = raw.trim();
  if (!value) return null;
  const fail = () => {
    throw new Error(`Invalid desktop service configuration: ${name}.`);
  };
  if (value.length > 2048 || /[\\*{}()]/.test(value)) fail();
  const url = parse(value);
  if (!url) fail();
  const localDev = development && url.protocol === "http:" && LOOPBACK.includes(url.hostname);
  if (url.protocol !== "https:" && !localDev) fail();
  if (url.username || url.password || url.search || url.hash) fail();
  if (url.pathname.includes(":") || ENCODED.test(url.pathname)) fail();
  return url;
}

const slash = (path) => (path.endsWith("/") ? path : path + "/");

function createPolicy(config, development) {
  const scopes = [];
  const api = checkSetting("apiBaseUrl", config.apiBaseUrl, development);
  if (api) for (const p of API_PATHS) scopes.push({ origin: api.origin, path: slash(api.pathname) + p, prefix: false });
  const gql = checkSetting("graphqlEndpoint", config.graphqlEndpoint, development);
  if (gql) {
    if (gql.pathname === "/") {
      throw new Error("Invalid desktop service configuration: graphqlEndpoint requires an explicit desktop service path.");
    }
    scopes.push({ origin: gql.origin, path: gql.pathname, prefix: false });
  }
  const data = checkSetting("supabaseUrl", config.supabaseUrl, development);
  if (data) {
    scopes.push({ origin: data.origin, path: slash(data.pathname) + "auth/v1/", prefix: true });
    scopes.push({ origin: data.origin, path: slash(data.pathname) + "rest/v1/", prefix: true });
  }
  const patterns = [...new Set(scopes.map((s) => s.origin + s.path + (s.prefix ? "*" : "")))].sort();
  const allows = (text) => {
    if (text.includes("\\")) return false;
    if (ENCODED.test(text.split(/[?#]/)[0])) return false;
    const url = parse(text);
    if (!url || url.username || url.password || url.hash) return false;
    if (ENCODED.test(url.pathname)) return false;
    return scopes.some((s) => s.origin === url.origin &&
      (s.prefix ? url.pathname.startsWith(s.path) : url.pathname === s.path));
  };
  return { scopes: patterns, allows };
}

function resolveApiUrl(path, { baseUrl, development }) {
  const bad = "An application API path must start with one slash.";
  if (!path.startsWith("/") || path.startsWith("//") || path.includes("\\")) throw new Error(bad);
  for (const segment of path.split(/[?#]/)[0].slice(1).split("/")) {
    if ([".", "..", "%2e", ".%2e", "%2e.", "%2e%2e"].includes(segment.toLowerCase())) throw new Error(bad);
  }
  const baseText = (baseUrl ?? "").trim();
  if (!baseText) throw new Error("Set apiBaseUrl to the hosted application API.");
  const base = parse(baseText);
  if (!base) throw new Error("The application API origin is not a valid URL.");
  const secure = base.protocol === "https:" || (development && base.protocol === "http:");
  if (!secure || base.username || base.password || base.search || base.hash) {
    throw new Error("The application API requires a secure origin without credentials or query parameters.");
  }
  const basePath = base.pathname.replace(/\/+$/, "") + "/";
  const folder = parse(base.origin + basePath);
  const resolved = folder && parse(path.slice(1), folder);
  if (!resolved || resolved.origin !== base.origin || !resolved.pathname.startsWith(basePath)) {
    throw new Error("The application API path must stay within its configured origin.");
  }
  return resolved.href;
}

const outcome = (fn) => {
  try {
    return { ok: fn() };
  } catch (error) {
    return { error: error.message };
  }
};

const table = JSON.parse(readFileSync(process.argv[2], "utf8"));
const result = {
  parses: table.parses.map(({ input, base }) => {
    const url = parse(input, base === null ? undefined : base);
    if (!url) return null;
    return { href: url.href, origin: url.origin, pathname: url.pathname, protocol: url.protocol };
  }),
  policies: table.policies.map(({ config, development }) => {
    const made = outcome(() => createPolicy(config, development));
    if (made.error !== undefined) return { error: made.error };
    return { scopes: made.ok.scopes, allows: table.urls.map((u) => made.ok.allows(u)) };
  }),
  resolves: table.resolves.map(({ path, baseUrl, development }) => outcome(() => resolveApiUrl(path, { baseUrl, development }))),
};
process.stdout.write(JSON.stringify(result));
