// The verse search screen in headless Chromium against the loopback server, with the search
// peer standing in for the search service: a filtered search restored from its address, typing,
// the endless list, a hit opened and the list found where it was on return, hostile rows shown
// as text, the Devanagari input script. Screenshots at 1280×800 and 390×640 are kept.
//
//   KIRAV_SERVE_BIN=build/bin/kirav-sh KIRAV_ARTIFACTS=build/artifacts node --test tests/search.test.mjs

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { artifacts, startSession } from "./support/serve.mjs";

let session;

before(async () => {
  session = await startSession({ name: "search", searchPeer: true });
});

after(async () => {
  await session?.stop();
});

async function open(address, viewport = { width: 1280, height: 800 }) {
  const context = await session.browser.newContext({ viewport });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  const sep = address.includes("?") ? "&" : "?";
  await page.goto(`${session.origin}${address}${sep}token=${session.token}`, { waitUntil: "load", timeout: 15_000 });
  return { context, page, errors };
}

const hits = (page) => page.getByTestId("search-hits").locator("[data-loc]");

async function shot(page, name) {
  mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: path.join(artifacts, name), fullPage: false });
}

test("a filtered search comes back from its address, and a hit opened returns to the same place", async () => {
  const address =
    "/search?verse%5Bquery%5D=the&verse%5BrefinementList%5D%5Bliterature_name%5D%5B0%5D=bhagavad-gita";
  const { context, page, errors } = await open(address);
  await hits(page).first().waitFor({ timeout: 10_000 });
  const locs = await hits(page).evaluateAll((rows) => rows.map((r) => r.dataset.loc));
  assert.ok(locs.length > 0);
  assert.ok(locs.every((l) => l.startsWith("/bhagavad-gita/")), `only the chosen literature: ${locs}`);
  assert.ok((await page.locator(".search-hit mark").first().textContent()).toLowerCase() === "the");
  const filter = page.getByTestId("literature-filter");
  await page.waitForFunction(
    () => document.querySelector("[data-testid=literature-filter] input")?.checked === true,
    null,
    { timeout: 5_000 },
  );
  // The counts come from the unfiltered search: other literatures stay on offer.
  assert.ok((await filter.locator("li").count()) > 1);
  assert.equal(await page.getByTestId("search-box").inputValue(), "the");
  assert.equal(new URL(page.url()).search, address.slice("/search".length), "the token is gone, the state stays");
  await shot(page, "search-1280x800.png");

  // Opening a hit goes to the reader's path; coming back finds the list where it was.
  const target = locs[locs.length - 1];
  await page.locator(`[data-loc="${target}"] a`).click();
  await page.waitForURL((u) => u.pathname === target, { timeout: 5_000 });
  await page.goBack();
  await page.waitForURL((u) => u.pathname === "/search", { timeout: 5_000 });
  await hits(page)
    .first()
    .waitFor({ timeout: 10_000 })
    .catch(async (e) => {
      // Name what the screen showed instead of the list.
      const phase = await page.getByTestId("search-screen").getAttribute("data-phase");
      const shown = await page.locator(".search__results").innerText();
      throw new Error(`no list back at ${page.url()} (phase ${phase}): ${shown}`, { cause: e });
    });
  await page.waitForFunction(
    (loc) => document.activeElement?.closest("[data-loc]")?.getAttribute("data-loc") === loc,
    target,
    { timeout: 5_000 },
  );
  assert.deepEqual(errors, []);
  await context.close();
});

test("typing searches after a pause and writes the address; the list grows with More", async () => {
  const { context, page, errors } = await open("/search");
  const box = page.getByTestId("search-box");
  await box.waitFor();
  await box.fill("");
  await page.getByTestId("search-more").waitFor({ timeout: 10_000 });
  const first = await hits(page).count();
  assert.equal(first, 10);
  // A literature whose name cannot be quoted in the filter is not offered.
  const names = await page.getByTestId("literature-filter").locator(".search-facet__name").allTextContents();
  assert.ok(names.includes("bhagavad-gita") && !names.some((n) => n.includes("`")), names.join(", "));
  await page.getByTestId("search-more").click();
  await page.waitForFunction(() => document.querySelectorAll("[data-loc]").length === 20, null, { timeout: 10_000 });

  await box.pressSequentially("dharma", { delay: 30 });
  await page.waitForURL((u) => u.searchParams.get("verse[query]") === "dharma", { timeout: 5_000 });
  await page.locator("[data-loc]").first().waitFor();
  assert.ok((await page.locator(".search-hit mark").count()) > 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test("nothing is searched while an input method composes", async () => {
  const { context, page, errors } = await open("/search");
  const box = page.getByTestId("search-box");
  await box.waitFor();
  await box.focus();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Input.imeSetComposition", { text: "dharma", selectionStart: 6, selectionEnd: 6 });
  await page.waitForTimeout(1200);
  assert.equal(new URL(page.url()).searchParams.get("verse[query]"), null, "no search during composition");
  await cdp.send("Input.insertText", { text: "dharma" });
  await page.waitForURL((u) => u.searchParams.get("verse[query]") === "dharma", { timeout: 5_000 });
  assert.deepEqual(errors, []);
  await context.close();
});

test("hostile rows are shown as text and the Devanagari script sends Devanagari", async () => {
  const { context, page, errors } = await open("/search?verse%5Bquery%5D=Markup", { width: 390, height: 640 });
  await hits(page).first().waitFor({ timeout: 10_000 });
  assert.equal(await page.locator(".search-hits img, .search-hits script").count(), 0);
  assert.ok((await page.locator(".search-hit__translation").first().textContent()).includes("<img"));
  await shot(page, "search-390x640.png");

  await page.getByTestId("panel-language").locator("input[type=radio]").nth(1).check();
  await page.getByTestId("search-box").fill("dharma");
  await page.getByTestId("search-sent").filter({ hasText: "धर्म" }).waitFor({ timeout: 5_000 });
  await page.waitForURL((u) => u.searchParams.get("script") === "devanagari", { timeout: 5_000 });
  assert.deepEqual(errors, []);
  await context.close();
});
