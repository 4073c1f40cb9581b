// The screen follows the core's events, not the replies: two pages on one server share the
// core's almanac controller, so a day step in one page reaches the other as an event alone.
//
//   KIRAV_SERVE_BIN=build/bin/kirav-sh node --test tests/events.test.mjs

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, "../../..");
const serveBin = process.env.KIRAV_SERVE_BIN ?? path.join(repo, "build/bin/kirav-sh");
const serveArgs = (process.env.KIRAV_SERVE_ARGS ?? "--serve --port 0 --lifetime 240").split(" ").filter(Boolean);
const chromiumPath = process.env.KIRAV_CHROMIUM ?? "/usr/bin/chromium";
const deepLink = "/panchang?date=2025-01-05&lat=23.1765&lng=75.7885&tz=Asia%2FKolkata&calendar=gregorian" +
  "&ayanamsa=lahiri&time=12h&place=Ujjain";

let server;
let origin;
let token;
let browser;
let work;

before(async () => {
  work = mkdtempSync(path.join(tmpdir(), "kirav-events-"));
  const started = await new Promise((resolve, reject) => {
    const child = spawn(serveBin, serveArgs, {
      stdio: ["ignore", "pipe", "inherit"],
      env: { ...process.env, XDG_DATA_HOME: path.join(work, "data") },
    });
    const timer = setTimeout(() => reject(new Error("the server printed no address within 10 s")), 10_000);
    let out = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]{64})/.exec(out);
      if (match) {
        clearTimeout(timer);
        resolve({ child, match });
      }
    });
    child.on("exit", (code) => reject(new Error(`the server exited early with ${code}`)));
  });
  server = started.child;
  origin = `http://127.0.0.1:${started.match[1]}`;
  token = started.match[2];
  browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    timeout: 30_000,
    env: { ...process.env, HOME: work, XDG_CONFIG_HOME: work, XDG_CACHE_HOME: work },
  });
});

after(async () => {
  await browser?.close();
  if (server && server.exitCode === null) server.kill("SIGTERM");
  if (work) rmSync(work, { recursive: true, force: true });
});

async function openAlmanac() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  // The server connects a page's event stream before it answers the stream's request.
  const stream = page.waitForResponse((r) => new URL(r.url()).pathname === "/bridge/events", { timeout: 10_000 });
  await page.goto(`${origin}${deepLink}&token=${token}`, { waitUntil: "load", timeout: 15_000 });
  assert.equal((await stream).status(), 200);
  await page.getByTestId("panchang-date").filter({ hasText: "Sunday, 5 January 2025" }).waitFor({ timeout: 10_000 });
  return { context, page, errors };
}

test("a day step in one page reaches the other page as an event", async () => {
  const first = await openAlmanac();
  const second = await openAlmanac();
  try {
    await first.page.getByTestId("next-day").click();
    await first.page.getByTestId("panchang-date").filter({ hasText: "Monday, 6 January 2025" }).waitFor({ timeout: 10_000 });
    // The second page sent nothing: only the core's event can have moved it.
    await second.page.getByTestId("panchang-date").filter({ hasText: "Monday, 6 January 2025" }).waitFor({ timeout: 10_000 });
    assert.equal(await second.page.locator("[data-card]").count(), 9);  // the day's card and the eight
    assert.deepEqual(first.errors, []);
    assert.deepEqual(second.errors, []);
  } finally {
    await first.context.close();
    await second.context.close();
  }
});
