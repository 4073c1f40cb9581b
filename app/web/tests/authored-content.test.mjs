// The authored-content component in headless Chromium: Sanskrit runs in the packaged Adishila
// faces (never a system font: Chromium's own account of the fonts each run used), 1.4 times
// larger; links inside and outside the application; images that fail; elements it cannot draw.
// Needs no server: the component is built alone with Vite.
//
//   node --test tests/authored-content.test.mjs

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import preact from "@preact/preset-vite";
import { chromium } from "playwright-core";
import { artifacts, chromiumPath } from "./support/serve.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const harness = path.join(here, "support", "authored-harness");
// A 1×1 PNG for every image but the ones meant to fail.
const pixel = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=",
  "base64",
);

let work;
let server;
let origin;
let browser;

before(async () => {
  work = mkdtempSync(path.join(tmpdir(), "kirav-authored-"));
  await build({
    configFile: false,
    root: harness,
    logLevel: "warn",
    plugins: [preact()],
    resolve: {
      alias: { "@kirav/web-ui": path.resolve(here, "../../../packages/web-ui/src/index.tsx") },
      dedupe: ["preact"],
    },
    build: { outDir: work, emptyOutDir: true, assetsInlineLimit: 0 },
  });
  server = createServer((req, res) => {
    const file = path.join(work, path.normalize(new URL(req.url, "http://x").pathname));
    if (!file.startsWith(work)) return res.writeHead(403).end();
    if (file.endsWith(".png") && !/missing|none/.test(file)) return res.writeHead(200, { "content-type": "image/png" }).end(pixel);
    try {
      const body = readFileSync(file.endsWith(path.sep) ? path.join(file, "index.html") : file);
      const type = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".ttf": "font/ttf", ".woff2": "font/woff2" }[
        path.extname(file)
      ];
      res.writeHead(200, { "content-type": type ?? "application/octet-stream" }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({ executablePath: chromiumPath, headless: true, timeout: 30_000 });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const tree = {
  name: "article",
  children: [
    { name: "h1", children: ["Reading the Gītā"] },
    {
      name: "p",
      children: [
        "Start with ",
        { name: "devanagari", attributes: { text: "धर्मक्षेत्रे", blockquote: false, script: "devanagari" }, children: [] },
        " and read Kṛṣṇa's words with ಕನ್ನಡ scholars: ",
        { name: "a", attributes: { href: "https://kirav.sh/bhagavad-gita/1", internal: "/bhagavad-gita/1" }, children: ["chapter one"] },
        ", ",
        { name: "a", attributes: { href: "https://example.org/notes" }, children: ["notes"] },
        ".",
      ],
    },
    { name: "devanagari", attributes: { text: "yoga", blockquote: true, script: "upper" }, children: [] },
    { name: "ol", attributes: { start: 3 }, children: [{ name: "li", children: ["three"] }, { name: "li", children: ["four"] }] },
    { name: "ul", children: [{ name: "li", children: ["bullet"] }] },
    { name: "image", attributes: { src: `/missing.png`, alt: "A page of the Gita", width: 1200, height: 600 }, children: [] },
    { name: "a", attributes: { href: "https://kirav.sh/images/x.png" }, children: [{ name: "img", attributes: { src: "/none.png", alt: "" }, children: [] }] },
    { name: "marquee", children: ["never"] },
    { name: "p", children: ["<script>alert(1)</script>"] },
  ],
};

test("Sanskrit runs use the packaged faces at 1.4 times the size; links, images and unknown elements", async () => {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(`${origin}/index.html`, { waitUntil: "load" });
  await page.evaluate((t) => window.kiravRender(t), tree);
  await page.getByTestId("authored-content").waitFor();
  await page.evaluate(() => document.fonts.ready);

  // Runs: the Devanagari tag, the dotted Latin word and the Kannada word, each a run of its own.
  const runs = await page.locator(".ui-adishila").allTextContents();
  assert.ok(runs.includes("धर्मक्षेत्रे"), runs.join("|"));
  assert.ok(runs.includes("ṛṣṇ"), runs.join("|")); // the dotted letters only: ā and ī are not in the ranges
  assert.ok(runs.includes("ಕನ್ನಡ"), runs.join("|"));
  assert.equal(await page.locator("h1 .ui-adishila").count(), 0);
  const scale = await page.evaluate(() => {
    const run = [...document.querySelectorAll("p > .ui-adishila")].find((e) => e.textContent === "ṛṣṇ");
    return parseFloat(getComputedStyle(run).fontSize) / parseFloat(getComputedStyle(run.parentElement).fontSize);
  });
  assert.ok(Math.abs(scale - 1.4) < 0.01, `scale ${scale}`);

  // Chromium tells which fonts drew each run: only the packaged faces, never a system one.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("DOM.enable");
  await cdp.send("CSS.enable");
  const { root } = await cdp.send("DOM.getDocument", { depth: -1 });
  const { nodeIds } = await cdp.send("DOM.querySelectorAll", { nodeId: root.nodeId, selector: ".ui-adishila" });
  assert.ok(nodeIds.length >= 3);
  for (const nodeId of nodeIds) {
    const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
    for (const font of fonts) assert.ok(font.isCustomFont, `run ${nodeId} drew with ${font.familyName}`);
  }

  // The devanagari tag in the reader's size and line height, the blockquote one transliterated.
  const block = page.locator(".ui-authored__quote .ui-authored__devanagari");
  assert.equal(await block.textContent(), "YOGA");
  assert.deepEqual(
    await block.evaluate((e) => [getComputedStyle(e).fontSize, getComputedStyle(e).lineHeight]),
    ["24px", "38.4px"],
  );

  // Lists keep their start; bullets are drawn by the stylesheet.
  assert.equal(await page.locator("ol").getAttribute("start"), "3");

  // Links: inside the application through the router, outside through the opener.
  await page.getByRole("link", { name: "chapter one" }).click();
  await page.getByRole("link", { name: "notes" }).click();
  assert.deepEqual(await page.evaluate(() => window.kiravNavigations), ["/bhagavad-gita/1"]);
  assert.deepEqual(await page.evaluate(() => window.kiravOpened), ["https://example.org/notes"]);
  assert.equal(await page.getByRole("link", { name: "notes" }).getAttribute("rel"), "noopener noreferrer");
  // A link around an image without alt text has a label of its own.
  await page.getByRole("link", { name: "Open linked illustration" }).waitFor();

  // A failed image offers a retry and the image itself; an unknown element shows the notice.
  const failed = page.locator(".ui-authored__image--failed").filter({ hasText: "Retry image" });
  await failed.waitFor();
  assert.match(await failed.textContent(), /Something went wrong/);
  await failed.getByRole("button", { name: "Open image" }).click();
  assert.equal((await page.evaluate(() => window.kiravOpened)).at(-1), `/missing.png`);
  await failed.getByRole("button", { name: "Retry image" }).click();
  await failed.waitFor();
  assert.equal(await page.getByRole("link", { name: "Open linked illustration" }).getByRole("button").count(), 0);
  assert.equal(await page.locator(".ui-authored__error").count(), 1);
  assert.equal(await page.locator("#root marquee, #root script").count(), 0);
  assert.ok((await page.textContent("body")).includes("<script>alert(1)</script>"));

  mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: path.join(artifacts, "authored-content-1280.png"), fullPage: true });
  await page.setViewportSize({ width: 390, height: 640 });
  await page.screenshot({ path: path.join(artifacts, "authored-content-390.png"), fullPage: true });
  assert.deepEqual(errors, []);
  await page.close();
});

test("image sources follow the colour scheme and the width", async () => {
  const page = await browser.newPage({ viewport: { width: 390, height: 640 } });
  await page.goto(`${origin}/index.html`, { waitUntil: "load" });
  const image = (attributes) => ({ name: "article", children: [{ name: "image", attributes, children: [] }] });
  const all = { src: "/l.png", srcDark: "/d.png", mobileSrc: "/ml.png", mobileSrcDark: "/md.png" };
  const cases = [
    [all, { dark: true, narrow: true }, "/md.png"],
    [all, { dark: true, narrow: false }, "/d.png"],
    [all, { dark: false, narrow: true }, "/ml.png"],
    [all, { dark: false, narrow: false }, "/l.png"],
    [{ src: "/l.png", mobileSrc: "/ml.png" }, { dark: true, narrow: true }, "/ml.png"],
    [{ src: "/l.png" }, { dark: true, narrow: true }, "/l.png"],
    [{ srcDark: "/d.png" }, { dark: false, narrow: false }, "/d.png"],
  ];
  for (const [attributes, options, want] of cases) {
    await page.evaluate(([t, o]) => window.kiravRender(t, o), [image(attributes), options]);
    const src = await page.locator(".ui-authored__image img, .ui-authored__image--failed").first().evaluate((e) => e.getAttribute("src"));
    assert.equal(new URL(src ?? "", "http://x").pathname, want, JSON.stringify([attributes, options]));
  }
  // The label is the alt text, or the kind's illustration; the ratio is width/height, else 1:1.
  await page.evaluate((t) => window.kiravRender(t), image({ src: "/l.png", width: 300, height: 0 }));
  assert.equal(await page.getByRole("button", { name: "Open image: Article illustration" }).count(), 1);
  await page.close();
});

test("runs keep whole characters: a base with its marks and joiners", async () => {
  const page = await browser.newPage();
  await page.goto(`${origin}/index.html`, { waitUntil: "load" });
  const cases = [
    ["", []],
    ["plain", [["plain", false]]],
    // A combining mark of the ranges takes its Latin base into the run; one outside them does not.
    ["om\u0310 x", [["o", false], ["m\u0310", true], [" x", false]]],
    ["e\u0312", [["e\u0312", false]]],
    // A mark outside the ranges stays with a base inside them.
    ["\u1e6d\u0312a", [["\u1e6d\u0312", true], ["a", false]]],
    // Joiners bind the next character too: a conjunct with ZWJ is one run.
    ["x\u0915\u094d\u200d\u0937y", [["x", false], ["\u0915\u094d\u200d\u0937", true], ["y", false]]],
    // Range edges: U+0305 and U+0971 (a spacing sign, its own character) are outside, U+0304
    // inside; the rupee sign; Kannada.
    ["\u0905\u0971", [["\u0905", true], ["\u0971", false]]],
    ["a\u0305", [["a\u0305", false]]],
    ["a\u0304", [["a\u0304", true]]],
    ["\u20b9 5", [["\u20b9", true], [" 5", false]]],
    ["\u0c95\u0ccd\u0c95", [["\u0c95\u0ccd\u0c95", true]]],
    // Outside the Basic Multilingual Plane nothing splits a surrogate pair.
    ["\u{1F600}\u0915", [["\u{1F600}", false], ["\u0915", true]]],
  ];
  for (const [text, want] of cases) {
    const got = await page.evaluate((t) => window.kiravRuns(t), text);
    assert.deepEqual(got.map((r) => [r.text, r.adishila]), want, JSON.stringify(text));
  }
  await page.close();
});
