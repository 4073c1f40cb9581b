// The library and the reader in headless Chromium against the loopback server and the GraphQL
// peer, as a new user meets them: a misspelt library search, a book's chapters, a chapter, a
// single verse, a window, next and previous, the reader's layers and focus mode, and a reload
// that keeps all of it; then documents, a blog post and the favourites page signed out.
// Screenshots at 1280×800 and 390×640, and the time from "next" to the new window on screen,
// go to the artifacts.
//
//   KIRAV_SERVE_BIN=build/bin/kirav-sh KIRAV_ARTIFACTS=build/artifacts node --test tests/literature.test.mjs

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { artifacts, startSession } from "./support/serve.mjs";

let origin;
let token;
let browser;
let session;

before(async () => {
  session = await startSession({ name: "literature", literaturePeer: true });
  ({ origin, token, browser } = session);
  mkdirSync(artifacts, { recursive: true });
});

after(async () => {
  await session?.stop();
});

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};

async function windowShown(page, window) {
  await page.locator(`[data-testid=verse-view][data-window="${window}"]`).waitFor({ timeout: 10_000 });
}

test("a new reader: library search, chapter, verse, window, next, previous, and a reload keeps the place", async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  try {
    await page.goto(`${origin}/?token=${token}`, { waitUntil: "load" });
    await page.getByTestId("library-item").first().waitFor({ timeout: 10_000 });
    await page.screenshot({ path: path.join(artifacts, "library-1280x800.png") });

    // A misspelt name still finds the book, first.
    await page.getByTestId("library-search").fill("bhagvad gita");
    await page.getByTestId("library-item").first().filter({ hasText: "The Bhagavad Gita" }).waitFor({ timeout: 10_000 });
    await page.getByTestId("library-item").first().click();
    await page.waitForURL(`${origin}/bhagavad-gita`);
    await page.locator("[data-testid=reader-index][data-kind=chapters]").waitFor({ timeout: 10_000 });
    assert.equal(await page.getByTestId("index-item").count(), 2);

    // A chapter opens on its first window.
    await page.getByTestId("index-item").first().click();
    await page.waitForURL(`${origin}/bhagavad-gita/1`);
    await windowShown(page, "1-5");
    assert.equal(await page.getByTestId("verse-card").count(), 5);
    assert.equal(await page.getByTestId("reader-previous").count(), 0, "no previous link from the first window");

    // One verse, then a window chosen from the picker.
    await page.locator("[data-testid=verse-card][data-verse='2'] [data-testid=verse-open]").click();
    await page.waitForURL(`${origin}/bhagavad-gita/1/2`);
    await windowShown(page, "2");
    assert.equal(await page.getByTestId("verse-card").count(), 1);
    await page.getByTestId("verse-share").click();
    await page.getByTestId("verse-share-status").waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(copied, /दृष्ट्वा/);
    assert.match(copied, /\/bhagavad-gita\/1\/2/);
    await page.getByTestId("window-select").selectOption({ label: "1-5" });
    await page.waitForURL(`${origin}/bhagavad-gita/1/1-5`);
    await windowShown(page, "1-5");

    // Next and previous, several times: each window arrives from the preloaded cache.
    for (let i = 0; i < 6; i++) {
      await page.getByTestId("reader-next").click();
      await page.waitForURL(`${origin}/bhagavad-gita/1/6-10`);
      await windowShown(page, "6-10");
      assert.equal(await page.getByTestId("verse-card").count(), 1);
      await page.getByTestId("reader-previous").click();
      await page.waitForURL(`${origin}/bhagavad-gita/1/1-5`);
      await windowShown(page, "1-5");
    }
    await page.getByTestId("reader-next").click();
    await windowShown(page, "6-10");
    await page.getByTestId("reader-next-chapter").waitFor();
    const nextMs = await page.evaluate(() => window.__kiravNextMs ?? []);
    assert.ok(nextMs.length >= 5, `next was measured ${nextMs.length} times`);
    const nextMedian = median(nextMs);
    writeFileSync(path.join(artifacts, "reader-next-ms.json"), JSON.stringify({ samples: nextMs, median: nextMedian }));
    assert.ok(nextMedian < 100, `"next" to the new window took ${nextMedian} ms (median)`);

    // Layers: a new reader sees its first verse in SLP1; the layer turned into IAST follows.
    await page.getByTestId("reader-previous").click();
    await windowShown(page, "1-5");
    const firstLayer = page.locator("[data-testid=verse-card][data-verse='1'] [data-testid=verse-layer]").first();
    await firstLayer.filter({ hasText: "Darmakzetre" }).waitFor({ timeout: 10_000 });
    await page.locator("[data-testid=layers-panel] summary").click();
    await page.getByTestId("layer-value").first().selectOption("Iast");
    await firstLayer.filter({ hasText: "dharmakṣetre kurukṣetre" }).waitFor({ timeout: 10_000 });

    // A Bhashini layer from the stored English translation: Hindi under every verse.
    await page.getByTestId("layer-add").click();
    const second = page.getByTestId("layer-row").nth(1);
    await second.getByTestId("layer-type").selectOption("translation");
    await second.getByTestId("layer-value").selectOption("hi");
    const translated = page.locator("[data-testid=verse-card][data-verse='1'] [data-testid=verse-layer][data-layer=translation]");
    await translated.filter({ hasText: "hindi translation by bhashini" }).waitFor({ timeout: 10_000 });
    await page.locator("[data-testid=verse-card][data-verse='1'] [data-layer=translation][data-status=ready]").waitFor({ timeout: 10_000 });
    const hindi = await translated.locator(".verse__layer-text").textContent();
    assert.ok(hindi && hindi.trim().length > 0, "the Bhashini layer has its text");

    // Focus mode hides the card's actions.
    await page.getByTestId("focus-mode").click();
    await page.locator("[data-testid=reader][data-focus=true]").waitFor();
    assert.equal(await page.getByTestId("verse-share").first().isVisible(), false);
    await page.screenshot({ path: path.join(artifacts, "reader-focus-1280x800.png") });

    // A reload keeps the place, the layers, the mode and the open panel.
    await page.reload({ waitUntil: "load" });
    await windowShown(page, "1-5");
    await page.locator("[data-testid=reader][data-focus=true]").waitFor({ timeout: 10_000 });
    await page.locator("[data-testid=layers-panel][open]").waitFor({ timeout: 10_000 });
    await firstLayer.filter({ hasText: "dharmakṣetre kurukṣetre" }).waitFor({ timeout: 10_000 });
    await translated.filter({ hasText: "hindi translation by bhashini" }).waitFor({ timeout: 10_000 });
    await page.getByTestId("focus-mode").click();
    await page.locator("[data-testid=reader][data-focus=false]").waitFor();
    await page.screenshot({ path: path.join(artifacts, "reader-1280x800.png") });
    await page.setViewportSize({ width: 390, height: 640 });
    await page.screenshot({ path: path.join(artifacts, "reader-390x640.png") });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("without a voice, hearing a verse does nothing and says so", async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 640 } });
  const page = await context.newPage();
  try {
    await page.addInitScript(() => {
      Object.defineProperty(window.speechSynthesis, "getVoices", { value: () => [] });
    });
    await page.goto(`${origin}/bhagavad-gita/2/1?token=${token}`, { waitUntil: "load" });
    await windowShown(page, "1");
    await page.getByTestId("verse-hear").click();
    await page.getByTestId("verse-audio-status").waitFor();
    assert.deepEqual(await page.evaluate(() => window.__kiravReports), [
      { operation: "verse_audio", stage: "voices", name: "NotSupportedError" },
    ]);
  } finally {
    await context.close();
  }
});

test("addresses the library does not hold, and hostile rows shown as text", async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const dialogs = [];
  page.on("dialog", (d) => {
    dialogs.push(d.message());
    void d.dismiss();
  });
  try {
    await page.goto(`${origin}/nowhere?token=${token}`, { waitUntil: "load" });
    await page.getByTestId("reader-not-found").waitFor({ timeout: 10_000 });
    for (const [address, notice] of [
      ["/bhagavad-gita/1/0-5", "reader-not-found"],
      ["/bhagavad-gita/1/4-3", "reader-not-found"],
      ["/bhagavad-gita/9", "reader-not-found"],
    ]) {
      await page.goto(`${origin}${address}`);
      await page.getByTestId(notice).waitFor({ timeout: 10_000 });
    }
    // A name outside the old slug rule is a book like any other.
    await page.goto(`${origin}/back%60tick`);
    await page.locator("[data-testid=reader-index]").waitFor({ timeout: 10_000 });
    await page.goto(`${origin}/`);
    // The search is the core's and outlives the page: clear what the first check typed.
    await page.getByTestId("library-search").fill("");
    await page.getByTestId("library-item").filter({ hasText: "<script>" }).waitFor({ timeout: 10_000 });
    assert.deepEqual(dialogs, []);
  } finally {
    await context.close();
  }
});

test("documents, a blog post and favourites signed out", async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 640 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  try {
    await page.goto(`${origin}/?token=${token}`, { waitUntil: "load" });
    await page.getByTestId("library-item").first().waitFor({ timeout: 10_000 });
    await page.screenshot({ path: path.join(artifacts, "library-390x640.png") });
    await page.goto(`${origin}/profile/docs`, { waitUntil: "load" });
    await page.getByTestId("document-item").first().waitFor({ timeout: 10_000 });
    const names = await page.getByTestId("document-item").allTextContents();
    assert.ok(!names.some((n) => n.trim() === ".."), "a document named '..' is not listed");
    await page.getByTestId("document-item").filter({ hasText: "Reading guide" }).click();
    await page.getByTestId("document-chapter").getByTestId("authored-content").locator("h1, h2").first().waitFor({ timeout: 10_000 });
    await page.screenshot({ path: path.join(artifacts, "document-390x640.png") });
    await page.goto(`${origin}/?view=blog`);
    await page.getByTestId("blog-item").first().waitFor({ timeout: 10_000 });
    await page.getByTestId("blog-item").first().click();
    await page.getByTestId("blog-post").locator("h1").waitFor({ timeout: 10_000 });
    // A post's Devanagari passage is read in the reading script, Harvard-Kyoto at first.
    await page.goto(`${origin}/blog/agni-hymn`);
    const body = page.getByTestId("blog-post").getByTestId("authored-content");
    await body.filter({ hasText: "agnimILe purohitaM" }).waitFor({ timeout: 10_000 });
    await page.getByTestId("reading-script").selectOption("devanagari");
    await body.filter({ hasText: "अग्निमीळे पुरोहितं" }).waitFor({ timeout: 10_000 });
    await page.screenshot({ path: path.join(artifacts, "blog-390x640.png") });
    await page.reload({ waitUntil: "load" });
    await body.filter({ hasText: "अग्निमीळे पुरोहितं" }).waitFor({ timeout: 10_000 });
    await page.goto(`${origin}/profile/favourites`);
    await page.waitForURL(`${origin}/profile`, { timeout: 10_000 });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
