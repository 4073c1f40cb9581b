// What the browser checks share: the served application (and, where a check needs it, the
// place-search peer) started on free ports with a fresh data folder, and headless Chromium.
// Each check calls startSession() in its `before` and session.stop() in its `after`.

import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, "../../../..");
export const serveBin = process.env.KIRAV_SERVE_BIN ?? path.join(repo, "build/bin/kirav-sh");
export const serveArgs = (process.env.KIRAV_SERVE_ARGS ?? "--serve --port 0 --lifetime 240").split(" ").filter(Boolean);
export const artifacts = process.env.KIRAV_ARTIFACTS ?? path.join(repo, "build/artifacts");
export const chromiumPath = process.env.KIRAV_CHROMIUM ?? "/usr/bin/chromium";

// Starts `bin` and resolves once its standard output matches `pattern`.
export function startProcess(bin, args, env, pattern) {
  return new Promise((resolve, reject) => {
    const child = spawn(bin, args, { stdio: ["ignore", "pipe", "inherit"], env });
    const timer = setTimeout(() => reject(new Error(`${bin} printed no address within 10 s`)), 10_000);
    let out = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const match = pattern.exec(out);
      if (match) {
        clearTimeout(timer);
        resolve({ child, match });
      }
    });
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`${bin} exited early with ${code}`));
    });
  });
}

// options: name (of the temporary folder), placeSearchPeer (start the peer and point the
// server at it; otherwise the offline gazetteer answers), literaturePeer (start the GraphQL
// peer and the hosted API peer with one per-run key, as the literature service and the
// application API), searchPeer (the verse search peer with the run's search-only key), env
// (added to the server's).
export async function startSession({ name, placeSearchPeer = false, literaturePeer = false, searchPeer = false, env = {} }) {
  const work = mkdtempSync(path.join(tmpdir(), `kirav-${name}-`));
  const children = [];
  // The services of the developer's own shell never leak into a check.
  const inherited = { ...process.env };
  for (const k of ["KIRAV_PLACE_SEARCH_URL", "KIRAV_GRAPHQL_URL", "KIRAV_API_BASE_URL", "KIRAV_SEARCH_URL", "KIRAV_SEARCH_KEY"])
    delete inherited[k];
  const serverEnv = { ...inherited, XDG_DATA_HOME: path.join(work, "data"), ...env };
  if (searchPeer) {
    const peerScript = path.join(repo, "tools/peers/search-peer.py");
    const peer = await startProcess(
      "python3",
      [peerScript, "--lifetime", "240"],
      process.env,
      /(http:\/\/127\.0\.0\.1:\d+)\n([0-9a-f]{32})\n/,
    );
    children.push(peer.child);
    serverEnv.KIRAV_SEARCH_URL = peer.match[1];
    serverEnv.KIRAV_SEARCH_KEY = peer.match[2];
    // The peer speaks http on loopback, which the service settings admit only in development.
    serverEnv.KIRAV_DEVELOPMENT = "1";
  }
  if (placeSearchPeer) {
    const peerScript = path.join(repo, "tools/peers/place-search-peer.py");
    const peer = await startProcess("python3", [peerScript, "--lifetime", "240"], process.env, /http:\/\/127\.0\.0\.1:\d+/);
    children.push(peer.child);
    serverEnv.KIRAV_PLACE_SEARCH_URL = peer.match[0];
  }
  if (literaturePeer) {
    // Both peers sign and check tokens with one key of this run.
    const key = randomBytes(32).toString("hex");
    const peerEnv = { ...process.env, KIRAV_GRAPHQL_PEER_KEY: key };
    const gql = await startProcess(process.execPath, [path.join(repo, "tools/peers/graphql-peer/peer.mjs"), "--lifetime", "240"],
      peerEnv, /http:\/\/127\.0\.0\.1:\d+\/v1\/graphql/);
    children.push(gql.child);
    const hosted = await startProcess("python3", [path.join(repo, "tools/peers/hosted-peer.py"), "--lifetime", "240"],
      peerEnv, /http:\/\/127\.0\.0\.1:\d+/);
    children.push(hosted.child);
    serverEnv.KIRAV_GRAPHQL_URL = gql.match[0];
    serverEnv.KIRAV_API_BASE_URL = hosted.match[0];
    serverEnv.KIRAV_DEVELOPMENT = "1";
  }
  const started = await startProcess(serveBin, serveArgs, serverEnv, /http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]{64})/);
  children.push(started.child);
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    timeout: 30_000,
    env: { ...process.env, HOME: work, XDG_CONFIG_HOME: work, XDG_CACHE_HOME: work },
  });
  return {
    work,
    browser,
    server: started.child,
    origin: `http://127.0.0.1:${started.match[1]}`,
    token: started.match[2],
    async stop() {
      await browser.close();
      for (const child of children) if (child.exitCode === null) child.kill("SIGTERM");
      rmSync(work, { recursive: true, force: true });
    },
  };
}
