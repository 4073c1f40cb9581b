// The Jyotish workspace in headless Chromium against the loopback server, as a new user meets
// it: a birthplace found by the place-search peer, a birth entered and calculated, both
// diagrams, a divisional chart chosen, a reload, a partner added with consent and removed, and
// a birth in Kolkata's repeated war-time hour. Screenshots at 1280×800 and 390×640 in English
// and Hindi, and the measured times from an action to its chart on screen, go to the artifacts.
//
//   KIRAV_SERVE_BIN=build/bin/kirav-sh KIRAV_ARTIFACTS=build/artifacts node --test tests/jyotish.test.mjs

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { artifacts, startSession } from "./support/serve.mjs";

let server;
let origin;
let token;
let browser;
let session;

before(async () => {
  session = await startSession({ name: "jyotish", placeSearchPeer: true });
  ({ server, origin, token, browser } = session);
});

after(async () => {
  await session?.stop();
});

const diagrams = (page, chartId) => [
  page.locator(`[data-testid=north-indian][data-chart="${chartId}"]`),
  page.locator(`[data-testid=south-indian][data-chart="${chartId}"]`),
];

async function chartShown(page, chartId) {
  for (const d of diagrams(page, chartId)) await d.first().waitFor({ timeout: 10_000 });
}

async function findPlace(page, name, label) {
  await page.getByTestId("birthplace-query").fill(name);
  await page.getByTestId("birthplace-search").click();
  await page.getByTestId("birthplace-results").getByRole("button", { name: new RegExp(`^${name}`) }).first().click();
  await page.getByTestId("birthplace-selected").filter({ hasText: label }).waitFor({ timeout: 5000 });
}

async function timings(page) {
  return page.evaluate(() => window.__kiravJyotishMs ?? []);
}

async function shoot(page, name) {
  mkdirSync(artifacts, { recursive: true });
  await page.mouse.move(0, 0);
  await page.waitForTimeout(300); // the chips' colour transitions settle
  await page.evaluate(() => document.fonts.ready);
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: path.join(artifacts, name), fullPage: false });
}

test("a new user enters a birth, sees both diagrams, adds and removes a partner", async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  const measured = [];
  try {
    await page.goto(`${origin}/jyotish?token=${token}`, { waitUntil: "load", timeout: 15_000 });
    const form = page.getByTestId("birth-form-personal");
    await form.waitFor({ timeout: 10_000 });
    // The first screen, as a new user sees it.
    assert.equal(await page.getByTestId("birth-name").getAttribute("placeholder"), "What should we call you?");
    assert.equal(await page.getByTestId("birthplace-query").getAttribute("placeholder"), "Find your birthplace");
    assert.equal(await page.getByTestId("birth-date").getAttribute("placeholder"), "YYYY-MM-DD");
    assert.equal(await page.getByTestId("birth-time").getAttribute("placeholder"), "HH:MM");
    assert.match(await page.getByTestId("birthplace-selected").textContent(), /Ujjain, Madhya Pradesh, India/);
    assert.deepEqual(await page.locator("[data-testid^=view-]").allTextContents(), ["You", "Partner", "Panchang"]);
    assert.deepEqual((await page.locator("[data-testid^=study-]").allTextContents()).slice(0, 2), ["Profile", "Jyotish Report"]);
    await shoot(page, "jyotish-new-1280x800.png");
    await page.setViewportSize({ width: 390, height: 640 });
    await page.waitForFunction(() => window.innerWidth === 390);
    await shoot(page, "jyotish-new-390x640.png");
    await page.setViewportSize({ width: 1280, height: 800 });

    await page.getByTestId("birth-name").fill("Asha");
    await findPlace(page, "Pune", "Pune, Maharashtra, India");
    await page.getByTestId("birth-date").fill("1990-05-01");
    await page.getByTestId("birth-time").fill("06:30");
    await page.getByTestId("birth-save").filter({ hasText: "Calculate birth chart" }).click();
    await chartShown(page, "D1");
    const facts = await page.getByTestId("birth-facts").locator("dt").allTextContents();
    assert.deepEqual(facts.slice(0, 6), ["Birth date", "Birth time", "Birthplace", "Timezone", "Coordinates", "Ayanamsa"]);
    assert.equal(facts.length, 15);
    assert.match(await page.getByTestId("birth-facts").innerText(), /6:30 am/);
    assert.equal(await page.getByTestId("chart-title").textContent(), "D1 Rashi");
    assert.equal(await page.locator("[data-testid=chart-choice-personal] option").count(), 16);

    // A divisional chart: D9 drawn both ways.
    await page.getByTestId("chart-choice-personal").selectOption("D9");
    await chartShown(page, "D9");
    assert.equal(await page.getByTestId("chart-title").textContent(), "D9 Navamsa");
    measured.push(...(await timings(page)));
    await shoot(page, "jyotish-details-1280x800.png");
    await page.setViewportSize({ width: 390, height: 640 });
    await page.waitForFunction(() => window.innerWidth === 390);
    await shoot(page, "jyotish-details-390x640.png");
    await page.setViewportSize({ width: 1280, height: 800 });

    // A reload reads the saved record back from the device store.
    await page.reload({ waitUntil: "load" });
    await page.getByTestId("subject-name-personal").filter({ hasText: "Asha" }).waitFor({ timeout: 10_000 });
    await page.getByTestId("birth-facts").waitFor({ timeout: 10_000 });
    await chartShown(page, "D9");

    // A partner, with consent.
    await page.getByTestId("view-partner").click();
    const partnerForm = page.getByTestId("birth-form-partner");
    await partnerForm.waitFor({ timeout: 10_000 });
    assert.equal(await page.getByTestId("birth-name").getAttribute("placeholder"), "What should we call them?");
    assert.equal(await page.getByTestId("birthplace-query").getAttribute("placeholder"), "Find their birthplace");
    await page.getByTestId("birth-name").fill("Ravi");
    await findPlace(page, "Varanasi", "Varanasi, Uttar Pradesh, India");
    await page.getByTestId("birth-date").fill("1988-11-20");
    await page.getByTestId("birth-time").fill("21:05");
    await page.getByTestId("birth-save").filter({ hasText: "Save partner details" }).click();
    await page
      .getByTestId("birth-form-message")
      .filter({ hasText: "Confirm that your partner has agreed before saving their birth details." })
      .waitFor({ timeout: 5000 });
    await page.getByTestId("partner-consent").check();
    await page.getByTestId("birth-save").click();
    await page.getByTestId("details-partner").waitFor({ timeout: 10_000 });
    await page.getByTestId("chart-title").filter({ hasText: "D1 Rashi: Vadhu" }).waitFor({ timeout: 10_000 });
    await chartShown(page, "D1");
    await page.getByTestId("order-partner-vara").filter({ hasText: "Partner as Vara" }).click();
    await page.getByTestId("chart-title").filter({ hasText: "D1 Rashi: Vara" }).waitFor({ timeout: 10_000 });
    assert.equal(await page.getByTestId("order-partner-vara").getAttribute("aria-pressed"), "true");
    await shoot(page, "jyotish-partner-1280x800.png");
    assert.equal(await page.getByTestId("order-self-vara").getAttribute("aria-pressed"), "false");
    assert.match(await page.getByTestId("chart-title").textContent(), /: Vara$/);

    // Removing the partner asks first.
    await page.getByTestId("remove-partner").click();
    const confirm = page.getByTestId("remove-confirm");
    assert.match(await confirm.innerText(), /Remove partner details\?/);
    assert.match(
      await confirm.innerText(),
      /Deletes locally stored partner details and calculated charts from this device\. This cannot be undone\./,
    );
    assert.equal(await page.getByTestId("remove-keep").textContent(), "Keep details");
    await page.getByTestId("remove-confirm-button").filter({ hasText: "Remove details" }).click();
    await page.getByTestId("birth-form-partner").waitFor({ timeout: 10_000 });

    // A birth in Kolkata's repeated hour of 1942: the form offers both instants.
    await page.getByTestId("view-you").click();
    await page.getByTestId("edit-personal").click();
    await page.getByTestId("birth-form-personal").waitFor({ timeout: 10_000 });
    await findPlace(page, "Kolkata", "Kolkata, West Bengal, India");
    await page.getByTestId("birth-date").fill("1942-05-14");
    await page.getByTestId("birth-time").fill("23:30");
    await page.getByTestId("birth-save").filter({ hasText: "Save birth details" }).click();
    await page
      .getByTestId("birth-form-message")
      .filter({ hasText: "That local birth time occurs twice at the selected birthplace." })
      .waitFor({ timeout: 5000 });
    const offered = await page.getByTestId("offset-choices").getByRole("button").allTextContents();
    assert.deepEqual(offered, ["UTC+06:30", "UTC+05:30"]);
    await page.getByTestId("offset-choices").getByRole("button", { name: "UTC+05:30" }).click();
    await page.getByTestId("details-personal").waitFor({ timeout: 10_000 });
    await page.getByTestId("birth-facts").filter({ hasText: "11:30 pm" }).waitFor({ timeout: 10_000 });
    await page.getByTestId("birth-facts").filter({ hasText: "Kolkata, West Bengal, India" }).waitFor({ timeout: 10_000 });
    await chartShown(page, "D9");  // the sheet keeps its choice while the application runs
    measured.push(...(await timings(page)));
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
  const save = measured.filter((m) => m.kind === "save").map((m) => m.ms);
  const chart = measured.filter((m) => m.kind === "chart").map((m) => m.ms);
  const opened = measured.filter((m) => m.kind === "open").map((m) => m.ms);
  console.log(
    `jyotish: save to chart on screen ${save.join(", ")} ms; page start with a saved profile to chart ${opened.join(", ")} ms; ` +
      `chart choice to chart ${chart.join(", ")} ms`,
  );
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(path.join(artifacts, "jyotish-timings.json"), JSON.stringify({ save, opened, chart }, null, 2) + "\n");
  assert.ok(save.length >= 1 && chart.length >= 1, "both timings were measured");
  assert.ok(Math.max(...save) <= 300, `a save shows its chart within 300 ms (${save})`);
  assert.ok(opened.length >= 1 && Math.max(...opened) <= 1000, `a saved profile opens to its chart (${opened})`);
  assert.ok(Math.max(...chart) <= 100, `a chart choice shows within 100 ms (${chart})`);
});

test("the workspace in Hindi, wide and narrow", async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  try {
    await page.goto(`${origin}/jyotish?token=${token}`, { waitUntil: "load", timeout: 15_000 });
    await page.getByTestId("details-personal").waitFor({ timeout: 10_000 });
    await page.getByTestId("view-panchang").click();
    await page.getByTestId("language-hi").click();
    await page.locator('[data-testid=panchang-screen][lang="hi"]').waitFor({ timeout: 10_000 });
    await page.getByTestId("view-you").filter({ hasText: "आप" }).waitFor({ timeout: 10_000 });
    await page.getByTestId("view-you").click();
    await page.getByTestId("birth-facts").filter({ hasText: "जन्म तिथि" }).waitFor({ timeout: 10_000 });
    await chartShown(page, "D9");
    await shoot(page, "jyotish-hindi-1280x800.png");
    await page.setViewportSize({ width: 390, height: 640 });
    await page.waitForFunction(() => window.innerWidth === 390);
    await shoot(page, "jyotish-hindi-390x640.png");
    // Back to English for whoever comes next.
    await page.getByTestId("view-panchang").click();
    await page.getByTestId("language-en").click();
    await page.locator('[data-testid=panchang-screen][lang="en"]').waitFor({ timeout: 10_000 });
  } finally {
    await context.close();
  }
});
