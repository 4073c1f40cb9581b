// The study and partner views of the Jyotish workspace in headless Chromium against the
// loopback server: with a saved birth every personal view opens, the Bhava Chalit comparison
// stays open across a reload, the dasha rows equal what `kirav study --view dasha --card
// --json` prints for the same stored record, and with a partner every pair view opens in an
// order of the user's choosing. Screenshots of each view at 1280×800 and 390×640 and the
// median time of a view switch go to the artifacts.
//
//   KIRAV_SERVE_BIN=build/bin/kirav-sh KIRAV_ARTIFACTS=build/artifacts node --test tests/jyotish-studies.test.mjs

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { artifacts, serveBin, startSession } from "./support/serve.mjs";

let session;

before(async () => {
  session = await startSession({ name: "jyotish-studies", placeSearchPeer: true });
});

after(async () => {
  await session?.stop();
});

const personalViews = [
  ["report", "Jyotish Report"],
  ["mangal", "Mangal Dosha"],
  ["chalit", "Bhava Chalit"],
  ["ashtakavarga", "Ashtakavarga"],
  ["jaimini", "Jaimini Karakas"],
  ["kp", "KP cuspal sub-lords"],
  ["annual", "Annual returns"],
  ["dasha", "Vimshottari Dasha"],
  ["dashaReference", "Vimshottari Dasha: 120 years"],
  ["sadeSati", "Sade Sati"],
  ["transits", "Current transits"],
  ["dailyMoon", "Daily Moon study"],
];
const partnerViews = ["comparison", "signals", "mangal", "ashtakoot", "pathu", "facts"];

async function findPlace(page, name, label) {
  await page.getByTestId("birthplace-query").fill(name);
  await page.getByTestId("birthplace-search").click();
  await page.getByTestId("birthplace-results").getByRole("button", { name: new RegExp(`^${name}`) }).first().click();
  await page.getByTestId("birthplace-selected").filter({ hasText: label }).waitFor({ timeout: 5000 });
}

async function shoot(page, name) {
  mkdirSync(artifacts, { recursive: true });
  await page.mouse.move(0, 0);
  await page.waitForTimeout(200);
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(100);
  await page.screenshot({ path: path.join(artifacts, name), fullPage: false });
}

// The study view at the top of the window, at both sizes.
async function shootBoth(page, name) {
  const top = () => page.evaluate(() => document.querySelector("[data-testid^=study-view-]")?.scrollIntoView());
  await top();
  await shoot(page, `${name}-1280x800.png`);
  await page.setViewportSize({ width: 390, height: 640 });
  await page.waitForFunction(() => window.innerWidth === 390);
  await top();
  await shoot(page, `${name}-390x640.png`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.waitForFunction(() => window.innerWidth === 1280);
}

async function openView(page, id) {
  await page.getByTestId(`study-${id}`).click();
  const view = page.getByTestId(`study-view-${id}`);
  await view.waitFor({ timeout: 20_000 });
  await page.waitForSelector(`[data-testid=study-view-${id}]:not([data-phase=loading])`, { timeout: 20_000 });
  return view;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};

test("every personal and partner study view opens from a saved birth", async () => {
  const context = await session.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  try {
    await page.goto(`${session.origin}/jyotish?token=${session.token}`, { waitUntil: "load", timeout: 15_000 });
    await page.getByTestId("birth-form-personal").waitFor({ timeout: 10_000 });
    // The name is text, never markup.
    await page.getByTestId("birth-name").fill("<b>Asha</b>");
    await findPlace(page, "Pune", "Pune, Maharashtra, India");
    await page.getByTestId("birth-date").fill("1990-05-01");
    await page.getByTestId("birth-time").fill("06:30");
    await page.getByTestId("birth-save").filter({ hasText: "Calculate birth chart" }).click();
    await page.getByTestId("birth-facts").waitFor({ timeout: 15_000 });
    assert.equal(await page.getByTestId("subject-name-personal").textContent(), "<b>Asha</b>");
    assert.deepEqual(await page.locator("nav.jyotish__studies button").allTextContents(), [
      "Profile",
      ...personalViews.map(([, label]) => label),
    ]);

    for (const [id] of personalViews) {
      const view = await openView(page, id);
      assert.equal(await view.getAttribute("data-phase"), "ready", `${id}: ${await view.innerText()}`);
      await shootBoth(page, `jyotish-study-${id}`);
    }
    // The first opening of each view calculates it (the report view has nothing to calculate).
    const firstOpens = await page.evaluate(() => window.__kiravStudyMs ?? []);

    // The texts of a few views, exactly.
    let view = await openView(page, "report");
    assert.match(await view.innerText(), /Save your charts and readings as PDFs for offline study\./);
    view = await openView(page, "mangal");
    assert.match(await view.innerText(), /Reference points/);
    assert.match(await view.innerText(), /Houses 1, 2, 4, 7, 8 and 12 are flagged\./);
    assert.match(await view.innerText(), /Chart used\s+D1 Rashi/);
    view = await openView(page, "kp");
    assert.match(await view.innerText(), /Scroll sideways to compare all three lords\./);
    assert.deepEqual(await page.locator("[data-testid=study-table-cusps] th").allTextContents(), [
      "House cusp",
      "Sign lord",
      "Star lord",
      "Sub-lord",
    ]);
    view = await openView(page, "dailyMoon");
    assert.equal(await page.getByTestId("study-title").textContent(), "Daily Moon study at Pune");

    // The dasha rows equal the card the command line prints for the same stored record.
    view = await openView(page, "dasha");
    assert.match(await view.innerText(), /Scroll sideways for dates and progress\./);
    const rows = await page.locator("[data-testid=study-table-maha-sequence] tbody tr").evaluateAll((trs) =>
      trs.map((tr) => ({ status: tr.dataset.status, cells: [...tr.cells].map((c) => c.textContent) })),
    );
    const kirav = path.join(path.dirname(serveBin), "kirav");
    const store = path.join(session.work, "data/kirav-sh/storage.sqlite3");
    assert.ok(existsSync(kirav), `${kirav} is built`);
    {
      const card = JSON.parse(
        execFileSync(kirav, ["study", "--view", "dasha", "--card", "--json", "--store", store], { encoding: "utf8" }),
      );
      const expected = card.details.mahadashaSequence.map((entry) => {
        const [period, status] = entry.split(" · ");
        const colon = period.indexOf(": ");
        return { lord: period.slice(0, colon), range: period.slice(colon + 2), status };
      });
      assert.equal(rows.length, 9);
      assert.deepEqual(
        rows.map((r) => ({ lord: r.cells[0], range: r.cells[1], status: r.status })),
        expected,
      );
      assert.match(rows[0].cells[2], /, remaining birth balance$/);
    }

    // The Bhava Chalit comparison opens and stays open after a reload.
    await openView(page, "chalit");
    assert.equal(await page.getByTestId("study-table-placements").count(), 0);
    await page.getByTestId("study-toggle-placements").filter({ hasText: "Compare planet houses" }).click();
    await page.getByTestId("study-table-placements").waitFor({ timeout: 5000 });
    assert.deepEqual((await page.locator("[data-testid=study-table-placements] th").allTextContents()).slice(2), [
      "D1 house",
      "Chalit house",
    ]);
    await page.reload({ waitUntil: "load" });
    await page.getByTestId("subject-name-personal").waitFor({ timeout: 10_000 });
    await openView(page, "chalit");
    await page.getByTestId("study-table-placements").waitFor({ timeout: 5000 });

    // Switching between views already calculated, measured from the click to the view on screen.
    await page.evaluate(() => (window.__kiravStudyMs = []));
    for (let round = 0; round < 3; round++)
      for (const id of ["mangal", "chalit", "ashtakavarga", "jaimini", "kp", "dasha", "dashaReference"])
        await openView(page, id);
    const switches = (await page.evaluate(() => window.__kiravStudyMs ?? [])).map((m) => m.ms);

    // A partner, then every pair view in the order the user chose.
    await page.getByTestId("study-details").click();
    await page.getByTestId("view-partner").click();
    await page.getByTestId("birth-form-partner").waitFor({ timeout: 10_000 });
    await page.getByTestId("birth-name").fill("Ravi");
    await findPlace(page, "Varanasi", "Varanasi, Uttar Pradesh, India");
    await page.getByTestId("birth-date").fill("1988-11-20");
    await page.getByTestId("birth-time").fill("21:05");
    await page.getByTestId("partner-consent").check();
    await page.getByTestId("birth-save").click();
    await page.getByTestId("details-partner").waitFor({ timeout: 15_000 });
    await page.getByTestId("order-partner-vara").click();
    await page.getByTestId("order-partner-vara").and(page.locator("[aria-pressed=true]")).waitFor({ timeout: 10_000 });
    for (const id of partnerViews) {
      view = await openView(page, id);
      assert.equal(await view.getAttribute("data-phase"), "ready", `${id}: ${await view.innerText()}`);
      await shootBoth(page, `jyotish-partner-${id}`);
    }
    view = await openView(page, "mangal");
    assert.match(await view.innerText(), /Partner as Vara/);
    assert.match(await view.innerText(), /You as Vadhu/);
    view = await openView(page, "comparison");
    await page.waitForFunction(() => /\d+\/100|Reverse comparison unavailable/.test(document.body.innerText), null, {
      timeout: 15_000,
    });
    assert.match(await view.innerText(), /Simple comparison/);
    assert.match(await view.innerText(), /The weights reflect each method's scope and resolution\./);
    assert.equal(await page.getByTestId("study-table-factors").count(), 0);
    await page.getByTestId("study-toggle-factors").filter({ hasText: "Show factors" }).click();
    await page.getByTestId("study-table-factors").waitFor({ timeout: 5000 });
    await page.getByTestId("study-toggle-factors").filter({ hasText: "Hide factors" }).waitFor();
    await shootBoth(page, "jyotish-partner-comparison-factors");
    view = await openView(page, "signals");
    assert.match(await view.innerText(), /Supportive signals/);

    // The page's headings in Hindi; the card texts stay as the cards write them.
    await page.getByTestId("view-panchang").click();
    await page.getByTestId("language-hi").click();
    await page.locator('[data-testid=panchang-screen][lang="hi"]').waitFor({ timeout: 10_000 });
    await page.getByTestId("view-you").click();
    view = await openView(page, "kp");
    await page.getByTestId("study-title").filter({ hasText: "केपी भाव-संधि उप-स्वामी" }).waitFor({ timeout: 10_000 });
    assert.match(await view.innerText(), /Krishnamurti ayanamsa with Placidus KP cusps\./);
    await shootBoth(page, "jyotish-study-kp-hindi");
    await page.getByTestId("view-panchang").click();
    await page.getByTestId("language-en").click();
    await page.locator('[data-testid=panchang-screen][lang="en"]').waitFor({ timeout: 10_000 });

    const figures = { switches, medianMs: median(switches), firstOpens };
    mkdirSync(artifacts, { recursive: true });
    writeFileSync(path.join(artifacts, "jyotish-study-switch-ms.json"), JSON.stringify(figures, null, 2));
    console.log(`study view switch: median ${figures.medianMs} ms over ${switches.length}`);
    console.log(`first opens: ${firstOpens.map((m) => `${m.view} ${m.ms}`).join(", ")}`);
    assert.ok(figures.medianMs <= 100, `median switch ${figures.medianMs} ms`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
