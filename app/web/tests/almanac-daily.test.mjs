// A new user's day with the almanac, in headless Chromium against the loopback server: the
// start page, the Panchang tab on today, day steps by the arrow keys, the month calendar, a
// festival day opened from it, the festival region and list, a place found by search, and the
// printed day and month counted in A4 pages. "Today" is the server's clock read in the place's
// zone. Where faketime is installed the server's clock starts at an evening in UTC that is
// already the next morning in Kolkata, so a date taken from the wrong zone shows. The place is
// found offline, with no search host configured. Screenshots and the step timings go to the
// artifacts folder.
//
//   KIRAV_SERVE_BIN=build/bin/kirav-sh KIRAV_ARTIFACTS=build/artifacts node --test tests/almanac-daily.test.mjs

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { artifacts, startSession } from "./support/serve.mjs";

// libfaketime (Debian faketime) preloaded into the server itself, so killing it stops it.
const faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
const clockStart = existsSync(faketime) ? "2026-10-20T20:00:00Z" : null;
let clockStartedAt = Date.now();
let origin;
let token;
let browser;
let session;
const steps = [];
const monthMs = [];

before(async () => {
  const env = clockStart ? { LD_PRELOAD: faketime, FAKETIME: `@${clockStart.slice(0, 10)} ${clockStart.slice(11, 19)}` } : {};
  clockStartedAt = Date.now();
  session = await startSession({ name: "daily", env });
  ({ origin, token, browser } = session);
});

after(async () => {
  if (steps.length) {
    const sorted = [...steps].sort((a, b) => a - b);
    const summary = { samples: sorted.length, medianMs: sorted[Math.floor(sorted.length / 2)], maxMs: sorted[sorted.length - 1], all: steps };
    console.log(`date step on screen: median ${summary.medianMs} ms, max ${summary.maxMs} ms (${summary.samples} steps)`);
    if (monthMs.length) console.log(`month grid computed in the core: ${monthMs.join(", ")} ms`);
    mkdirSync(artifacts, { recursive: true });
    writeFileSync(path.join(artifacts, "almanac-step-timings.json"), JSON.stringify(summary, null, 2) + "\n");
  }
  await session?.stop();
});

// The server's clock now.
function serverNow() {
  return clockStart ? new Date(Date.parse(clockStart) + (Date.now() - clockStartedAt)) : new Date();
}

function isoIn(zone, days = 0) {
  const parts = new Intl.DateTimeFormat("en-CA", { timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit" }).format(serverNow());
  const d = new Date(`${parts}T12:00:00Z`);
  d.setUTCDate(d.getUTCDate() + days);
  return d.toISOString().slice(0, 10);
}

function longDate(iso) {
  return new Intl.DateTimeFormat("en-GB", { timeZone: "UTC", weekday: "long", day: "numeric", month: "long", year: "numeric" })
    .format(new Date(`${iso}T12:00:00Z`))
    .replace(/^(\w+) /, "$1, ");
}

// Chromium writes one page object per printed page.
function pdfPages(bytes) {
  return (Buffer.from(bytes).toString("latin1").match(/\/Type\s*\/Page(?![s\w])/g) ?? []).length;
}

// Latin letters a Hindi page may still show: the product's names, the language switch's own
// name, zone names and the place the user picked.
function latinOutsideAllowList(text, typed = []) {
  let rest = text;
  for (const name of typed) rest = rest.split(name).join("");
  rest = rest.replace(/kirav\.sh|duzezIRI|English|[A-Z][A-Za-z_]+(\/[A-Za-z_+-]+)+/g, "");
  return rest.match(/[A-Za-z]+/g) ?? [];
}

async function lastStepMs(page, count) {
  await page.waitForFunction((n) => (window.__kiravAlmanacMs ?? []).length >= n, count, { timeout: 10_000 });
  return page.evaluate(() => window.__kiravAlmanacMs.at(-1));
}

test("a new user: home, the Panchang tab on today, keys, month, a festival day, region, search, print", async () => {
  mkdirSync(artifacts, { recursive: true });
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  try {
    await page.goto(`${origin}/?token=${token}`, { waitUntil: "load" });
    await page.getByTestId("home").waitFor({ timeout: 10_000 });
    assert.equal(await page.getByTestId("not-found").count(), 0);

    await page.getByTestId("tab-panchang").click();
    await page.getByTestId("glance").waitFor({ timeout: 10_000 });
    assert.equal(await page.getByTestId("tab-panchang").getAttribute("aria-current"), "page");
    const today = isoIn("Asia/Kolkata");
    assert.equal(await page.getByTestId("panchang-date").textContent(), longDate(today));
    assert.ok(await page.getByTestId("today").isDisabled(), "today's almanac needs no Today button");
    for (const item of ["tithi", "nakshatra", "yoga", "karana", "sunrise", "moonrise", "moon-sign", "sun-sign", "rahu-kalam", "abhijit"])
      assert.equal(await page.locator(`[data-testid=glance] [data-item="${item}"]`).count(), 1, item);
    assert.ok((await page.locator("[data-testid=day-bar-key] .swatch").count()) >= 4);

    // Arrow keys step days; the address follows, storage does not.
    let n = await page.evaluate(() => (window.__kiravAlmanacMs ?? []).length);
    for (const [key, days] of [["ArrowRight", 1], ["ArrowRight", 2], ["ArrowLeft", 1]]) {
      await page.locator("body").press(key);
      await page.getByTestId("panchang-date").filter({ hasText: longDate(isoIn("Asia/Kolkata", days)) }).waitFor({ timeout: 10_000 });
      steps.push(await lastStepMs(page, ++n));
    }
    assert.equal(new URL(page.url()).searchParams.get("date"), isoIn("Asia/Kolkata", 1));
    await page.getByTestId("today").click();
    await page.getByTestId("panchang-date").filter({ hasText: longDate(today) }).waitFor({ timeout: 10_000 });
    await page.locator("body").press("ArrowRight");
    await page.getByTestId("panchang-date").filter({ hasText: longDate(isoIn("Asia/Kolkata", 1)) }).waitFor({ timeout: 10_000 });
    await page.getByTestId("tab-home").click();
    await page.getByTestId("open-panchang").click();
    await page.getByTestId("panchang-date").filter({ hasText: longDate(today) }).waitFor({ timeout: 10_000 });

    await page.screenshot({ path: path.join(artifacts, "daily-day-1280x800.png") });
    const dayPdf = await page.pdf({ format: "A4", printBackground: true });
    writeFileSync(path.join(artifacts, "daily-day.pdf"), dayPdf);
    const dayPages = pdfPages(dayPdf);
    assert.ok(dayPages >= 1 && dayPages <= 2, `the printed day takes ${dayPages} pages`);

    // The month calendar, and a festival day opened from it.
    await page.getByTestId("view-month").click();
    const grid = page.getByTestId("month-grid");
    await grid.waitFor({ timeout: 15_000 });
    assert.equal(await grid.getAttribute("data-month"), today.slice(0, 7));
    assert.match(await page.locator(".month__names").textContent(), /Amanta: .+ · Purnimanta: .+ · Vikram Samvat \d+/);
    assert.ok((await page.locator(".month__day").count()) >= 28);
    assert.equal(await page.getByTestId("glance").isVisible(), false, "the day steps aside for the month");
    monthMs.push(Number(await grid.getAttribute("data-calculation-ms")));
    await page.getByTestId("next-month").click();
    await page.waitForFunction((m) => document.querySelector("[data-testid=month-grid]")?.getAttribute("data-month") !== m, today.slice(0, 7));
    const next = await grid.getAttribute("data-month");
    await page.locator("body").press("ArrowLeft");
    await page.locator(`[data-testid=month-grid][data-month="${today.slice(0, 7)}"]`).waitFor({ timeout: 10_000 });
    assert.notEqual(next, today.slice(0, 7));
    await page.getByTestId("month-input").fill("2025-10");
    await page.getByTestId("month-input").dispatchEvent("change");
    await page.locator('[data-testid=month-grid][data-month="2025-10"]').waitFor({ timeout: 15_000 });
    await page.screenshot({ path: path.join(artifacts, "daily-month-1280x800.png") });
    const monthPdf = await page.pdf({ format: "A4", printBackground: true });
    writeFileSync(path.join(artifacts, "daily-month.pdf"), monthPdf);
    assert.equal(pdfPages(monthPdf), 1, "the printed month is one page");
    const festivalDay = page.locator(".month__day--festival").filter({ hasText: "Diwali" }).first();
    const diwali = await festivalDay.getAttribute("data-date");
    await festivalDay.click();
    await page.getByTestId("panchang-date").filter({ hasText: longDate(diwali) }).waitFor({ timeout: 10_000 });
    assert.match(await page.locator('[data-card="panchang-observances"]').innerText(), /Diwali/);

    // The region, then the festival list with its puja windows.
    const regions = await page.locator("[data-testid=region] option").evaluateAll((o) => o.map((x) => x.value));
    assert.equal(regions[0], "all");
    assert.ok(regions.length > 2, regions.join(","));
    const bengal = regions.find((r) => /bengal/.test(r)) ?? regions[1];
    await page.getByTestId("region").selectOption(bengal);
    await page.waitForFunction((r) => document.querySelector("[data-testid=region]")?.value === r, bengal);
    await page.getByTestId("view-festivals").click();
    await page.getByTestId("festival-list").waitFor({ timeout: 20_000 });
    assert.match(await page.getByTestId("festival-list").innerText(), /Lakshmi Puja|Pradosh|Kali Puja/);
    await page.screenshot({ path: path.join(artifacts, "daily-festivals-1280x800.png") });

    // A place found by search becomes the place of every view.
    await page.getByTestId("view-day").click();
    // Offline: the picker says so and credits the place data.
    await page.getByTestId("place-data-credit").locator("summary").click();
    assert.match(await page.getByTestId("place-data-credit").innerText(), /GeoNames.*CC BY 4\.0/s);
    await page.getByTestId("place-query").fill("Varanasi");
    await page.getByTestId("place-search").click();
    const result = page.getByTestId("place-results").locator("button").first();
    await result.waitFor({ timeout: 10_000 });
    await result.click();
    await page.getByTestId("panchang-place").filter({ hasText: "Varanasi" }).waitFor({ timeout: 10_000 });

    // Hindi, wide and narrow.
    await page.getByTestId("language-hi").click();
    await page.locator('[data-testid=panchang-screen][lang="hi"]').waitFor({ timeout: 10_000 });
    await page.getByTestId("view-day").filter({ hasText: "दिन" }).waitFor({ timeout: 10_000 });
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: path.join(artifacts, "daily-day-hindi-1280x800.png") });
    const hindiPages = pdfPages(await page.pdf({ format: "A4", printBackground: true }));
    assert.ok(hindiPages <= 2, `the printed Hindi day takes ${hindiPages} pages`);
    await page.getByTestId("view-month").click();
    await page.getByTestId("month-grid").filter({ hasText: /[\u0900-\u097F]/ }).waitFor({ timeout: 15_000 });
    await page.screenshot({ path: path.join(artifacts, "daily-month-hindi-1280x800.png") });
    const typed = ["Varanasi", "Uttar Pradesh", "India"];
    assert.deepEqual(latinOutsideAllowList(await page.locator("main").innerText(), typed), []);
    await page.getByTestId("view-festivals").click();
    await page.getByTestId("festival-list").filter({ hasText: /[\u0900-\u097F]/ }).waitFor({ timeout: 15_000 });
    assert.deepEqual(latinOutsideAllowList(await page.locator("main").innerText(), typed), []);
    await page.getByTestId("view-month").click();
    await page.getByTestId("month-grid").waitFor({ timeout: 15_000 });
    await page.setViewportSize({ width: 390, height: 640 });
    await page.waitForFunction(() => window.innerWidth === 390);
    await page.screenshot({ path: path.join(artifacts, "daily-month-hindi-390x640.png") });
    assert.ok((await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth)) <= 0);
    await page.getByTestId("view-day").click();
    await page.locator("[data-testid=view-day][aria-pressed=true]").waitFor();
    await page.screenshot({ path: path.join(artifacts, "daily-day-hindi-390x640.png") });
    await page.getByTestId("language-en").click();
    await page.locator('[data-testid=panchang-screen][lang="en"]').waitFor({ timeout: 10_000 });
    await page.screenshot({ path: path.join(artifacts, "daily-day-390x640.png") });
    await page.getByTestId("view-month").click();
    await page.locator("[data-testid=view-month][aria-pressed=true]").waitFor();
    await page.getByTestId("month-grid").waitFor({ timeout: 15_000 });
    await page.screenshot({ path: path.join(artifacts, "daily-month-390x640.png") });
    // Every tab fits the narrow window.
    const bar = await page.locator(".frame__bar .ui-tabs").evaluate((e) => e.scrollWidth - e.clientWidth);
    assert.ok(bar <= 0, `the tab bar scrolls by ${bar}px at 390 wide`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
