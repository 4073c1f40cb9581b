// The Labs workspace in headless Chromium against the loopback server, as a new user meets it:
// the example restored, typed Harvard–Kyoto detected, a śloka's metre, a split and a part
// analysed further, the forms of a stem, the Google layer signed out with its notice, a reload
// that restores passage and history, and the narrow dock with its sheets. Screenshots at
// 1280×800 and 390×640, and the time from a keystroke to its metres on screen, go to the
// artifacts.
//
//   KIRAV_SERVE_BIN=build/bin/kirav-sh KIRAV_ARTIFACTS=build/artifacts node --test tests/labs.test.mjs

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
  session = await startSession({ name: "labs", literaturePeer: true });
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

// Gita 2.47 in Harvard–Kyoto: an anuṣṭubh.
const SLOKA =
  "karmaNy evAdhikAras te mA phaleSu kadAcana | mA karmaphalahetur bhUr mA te saGgo 'stv akarmaNi ||";

test("a new user: example, detection, metre, split, forms, layers, reload and the narrow dock", async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  try {
    await page.goto(`${origin}/?view=labs&token=${token}`, { waitUntil: "load" });
    const input = page.getByTestId("labs-input");
    await input.waitFor({ timeout: 10_000 });
    assert.equal(await input.inputValue(), "रामो राजमणिः सदा विजयते");
    await page.getByTestId("labs-history-entry").first().filter({ hasText: "example" }).waitFor();
    await page.getByTestId("labs-tools").waitFor();
    await page.screenshot({ path: path.join(artifacts, "labs-1280x800.png") });

    // Typed Harvard–Kyoto is detected, and the śloka's metre shows.
    await input.fill(SLOKA);
    await page.locator("[data-testid=labs-scheme]").filter({ has: page.locator("option:checked", { hasText: "Harvard–Kyoto" }) }).waitFor({ timeout: 10_000 });
    assert.equal(await page.getByTestId("labs-scheme").inputValue(), "HarvardKyoto");
    await page.getByTestId("labs-metre").first().waitFor({ timeout: 10_000 });
    assert.match(await page.getByTestId("labs-metre").first().innerText(), /anuzwuB|match type: (full|partial)/);

    await page.waitForTimeout(1000); // a pause: the passage becomes a history entry
    await page.getByTestId("labs-history-entry").nth(1).waitFor();

    // The Google layer needs a session: signed out it shows the notice without a retry.
    await page.getByTestId("labs-layer-controls").locator("select").first().selectOption("google");
    await page.getByTestId("labs-output").first().filter({ hasText: "Google Translate" }).getByTestId("labs-sign-in").waitFor({ timeout: 10_000 });

    // A Bhashini layer asks the hosted API without a session.
    await page.getByTestId("labs-create-layer").click();
    await page.getByTestId("labs-layer-controls").locator("select").nth(2).selectOption("translation");
    const bhashini = page.getByTestId("labs-output").filter({ hasText: "Research layer 3: Translation" });
    await bhashini.locator(".labs-output__text").waitFor({ timeout: 10_000 });
    assert.ok((await bhashini.locator(".labs-output__text").innerText()).trim().length > 0);
    assert.match(await bhashini.innerText(), /translation by bhashini/);

    // Sandhi and vyākaraṇa: a split, one part analysed further, a stem's forms.
    await page.getByTestId("labs-tool-sandhi").check();
    await page.getByTestId("labs-tool-vyakarana").check();
    await page.getByTestId("labs-word").selectOption({ label: "evAdhikAras" });
    const split = page.getByTestId("labs-split").filter({ hasText: "adhikAras" }).first();
    await split.waitFor({ timeout: 10_000 });
    const firstPart = split.locator("button").first();
    const part = await firstPart.innerText();
    await firstPart.click();
    await page.waitForFunction((p) => document.querySelector("[data-testid=labs-stem]")?.value === p, part);
    await page.getByTestId("labs-stem").fill("rAma");
    await page.getByTestId("labs-forms").filter({ hasText: "rAmeNa" }).waitFor({ timeout: 10_000 });
    await page.screenshot({ path: path.join(artifacts, "labs-analysis-1280x800.png") });

    // Keystroke to metres on screen.
    await input.fill("");
    for (const ch of "rAmo rAjamaNiH sadA vijayate") await input.press(ch === " " ? "Space" : ch);
    await page.waitForTimeout(1200);  // one history entry per pause
    const ms = await page.evaluate(() => window.__kiravLabsMs ?? []);
    writeFileSync(path.join(artifacts, "labs-keystroke-ms.json"), JSON.stringify({ median: median(ms), samples: ms }));

    // A reload restores the passage and the history.
    await page.reload({ waitUntil: "load" });
    await page.getByTestId("labs-input").waitFor({ timeout: 10_000 });
    await page.waitForFunction(() => document.querySelector("[data-testid=labs-input]")?.value === "rAmo rAjamaNiH sadA vijayate");
    await page.getByTestId("labs-history-entry").nth(2).waitFor({ timeout: 10_000 });
    const entries = await page.getByTestId("labs-history-entry").allInnerTexts();
    assert.ok(entries.some((e) => e.startsWith("rAmo rAjamaNiH sadA vijayate")), entries.join(" / "));
    assert.ok(entries.some((e) => e.startsWith(SLOKA.trim())), entries.join(" / "));

    // Narrow: the dock opens sheets; choosing a history entry closes its sheet.
    await page.setViewportSize({ width: 390, height: 640 });
    await page.getByTestId("labs-dock").waitFor({ timeout: 10_000 });
    await page.getByTestId("labs-dock-history").click();
    await page.getByTestId("labs-sheet").waitFor();
    await page.screenshot({ path: path.join(artifacts, "labs-390x640.png") });
    await page.getByTestId("labs-sheet").getByTestId("labs-history-entry").nth(1).click();
    await page.getByTestId("labs-sheet").waitFor({ state: "detached" });
    await page.getByTestId("labs-dock-vidyut").click();
    await page.getByTestId("labs-sheet").getByTestId("labs-tool-switches").waitFor();
    await page.getByTestId("labs-sheet-close").click();
    await page.getByTestId("labs-sheet").waitFor({ state: "detached" });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("under a Sanskrit verse its metres show, under an Awadhi one nothing", async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  try {
    await page.goto(`${origin}/bhagavad-gita/2/1?token=${token}`, { waitUntil: "load" });
    await page.getByTestId("verse-card").first().waitFor({ timeout: 10_000 });
    await page.getByTestId("verse-metre").first().waitFor({ timeout: 10_000 });
    assert.match(await page.getByTestId("verse-vidyut").first().innerText(), /match type: (full|partial|prefix)/);
    assert.match(await page.getByTestId("verse-vidyut").first().innerText(), /chanda classification by vidyut/);
    await page.screenshot({ path: path.join(artifacts, "labs-verse-analysis-1280x800.png") });
    // The reader's own chanda switch hides them.
    await page.getByTestId("reader-vidyut-tools").locator("summary").click();
    await page.getByTestId("reader-vidyut-tools").getByLabel("chanda").uncheck();
    await page.getByTestId("verse-vidyut").first().waitFor({ state: "detached", timeout: 10_000 });
    await page.getByTestId("reader-vidyut-tools").getByLabel("chanda").check();
    await page.getByTestId("verse-metre").first().waitFor({ timeout: 10_000 });
    // With sandhi and vyākaraṇa on, the words of the original and their analysis follow.
    await page.getByTestId("reader-vidyut-tools").getByLabel("sandhi").check();
    await page.getByTestId("reader-vidyut-tools").getByLabel("vyākaraṇa").check();
    await page.getByTestId("verse-words").first().waitFor({ timeout: 10_000 });
    await page.getByTestId("verse-sandhi").first().waitFor();
    await page.getByTestId("verse-stem").first().fill("राम");
    await page.getByTestId("verse-forms").first().filter({ hasText: "रामेण" }).waitFor({ timeout: 10_000 });
    await page.screenshot({ path: path.join(artifacts, "labs-verse-words-1280x800.png") });

    await page.goto(`${origin}/hanuman-chalisa/1?token=${token}`, { waitUntil: "load" });
    await page.getByTestId("verse-card").first().waitFor({ timeout: 10_000 });
    await page.waitForTimeout(500);
    assert.equal(await page.getByTestId("verse-vidyut").count(), 0);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
