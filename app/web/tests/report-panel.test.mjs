// The report panel in headless Chromium against the loopback server, as a new user: a saved
// birth, Jyotish Report, One-page, Generate, the percentage to 100, the file name and Save as a
// download that qpdf accepts; a guidebook cancelled returns to idle without an error; D1
// Phaladesh signed out shows the session text; a reload keeps the chosen kind. Screenshots at
// 1280×800 and 390×640 go to the artifacts.
//
//   KIRAV_SERVE_BIN=build/bin/kirav-sh KIRAV_ARTIFACTS=build/artifacts node --test tests/report-panel.test.mjs

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { artifacts, startSession } from "./support/serve.mjs";

let session;

before(async () => {
  session = await startSession({ name: "report-panel", placeSearchPeer: true });
});

after(async () => {
  await session?.stop();
});

async function shoot(page, name) {
  mkdirSync(artifacts, { recursive: true });
  await page.mouse.move(0, 0);
  await page.evaluate(() => document.fonts.ready);
  await page.getByTestId("study-view-report").scrollIntoViewIfNeeded();
  await page.screenshot({ path: path.join(artifacts, `${name}-1280x800.png`) });
  await page.setViewportSize({ width: 390, height: 640 });
  await page.waitForFunction(() => window.innerWidth === 390);
  await page.getByTestId("study-view-report").scrollIntoViewIfNeeded();
  await page.screenshot({ path: path.join(artifacts, `${name}-390x640.png`) });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.waitForFunction(() => window.innerWidth === 1280);
}

async function saveBirth(page) {
  await page.goto(`${session.origin}/jyotish?token=${session.token}`, { waitUntil: "load", timeout: 15_000 });
  await page.getByTestId("birth-form-personal").waitFor({ timeout: 10_000 });
  await page.getByTestId("birth-name").fill("Asha Rao");
  await page.getByTestId("birthplace-query").fill("Pune");
  await page.getByTestId("birthplace-search").click();
  await page.getByTestId("birthplace-results").getByRole("button", { name: /^Pune/ }).first().click();
  await page.getByTestId("birthplace-selected").filter({ hasText: "Pune, Maharashtra, India" }).waitFor({ timeout: 5000 });
  await page.getByTestId("birth-date").fill("1990-05-01");
  await page.getByTestId("birth-time").fill("06:30");
  await page.getByTestId("birth-save").filter({ hasText: "Calculate birth chart" }).click();
  await page.getByTestId("birth-facts").waitFor({ timeout: 15_000 });
}

async function openReport(page) {
  await page.getByTestId("study-report").click();
  await page.waitForSelector("[data-testid=study-view-report][data-phase=ready]", { timeout: 10_000 });
  await page.waitForSelector("[data-testid=report-kind-guidebook]:not(:disabled)", { timeout: 20_000 });
}

test("a new user generates a one-page report and downloads it", async () => {
  const context = await session.browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  try {
    await saveBirth(page);
    await openReport(page);
    const panel = page.getByTestId("study-view-report");
    assert.match(await panel.innerText(), /Jyotish Report/);
    assert.match(await panel.innerText(), /Report type/);
    // A new user starts with the guidebook.
    assert.equal(await page.getByTestId("report-kind-guidebook").isChecked(), true);
    await shoot(page, "report-panel-idle");

    await page.getByTestId("report-kind-one-page").check();
    const started = Date.now();
    await page.getByTestId("report-generate").click();
    await page.getByTestId("report-filename").waitFor({ timeout: 30_000 });
    const generatedMs = Date.now() - started;
    assert.equal(await page.getByTestId("report-percentage").textContent(), "100%");
    assert.equal(await page.getByTestId("report-filename").textContent(), "Asha-Rao-1990-05-01-one-page-kundali.pdf");
    await shoot(page, "report-panel-ready");

    const [download] = await Promise.all([page.waitForEvent("download"), page.getByTestId("report-save").click()]);
    assert.equal(download.suggestedFilename(), "Asha-Rao-1990-05-01-one-page-kundali.pdf");
    const file = path.join(session.work, "downloaded.pdf");
    await download.saveAs(file);
    assert.equal(readFileSync(file).subarray(0, 5).toString(), "%PDF-");
    execFileSync("qpdf", ["--check", file], { stdio: "pipe" });
    const info = execFileSync("pdfinfo", [file]).toString();
    assert.match(info, /Pages:\s+1\n/);
    console.log(`one-page from Generate to the file name in the page: ${generatedMs} ms`);

    // A reload keeps the kind.
    await page.reload({ waitUntil: "load" });
    await openReport(page);
    assert.equal(await page.getByTestId("report-kind-one-page").isChecked(), true);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("a cancelled guidebook returns to idle, and D1 Phaladesh signed out says to sign in", async () => {
  const context = await session.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  try {
    await page.goto(`${session.origin}/jyotish?token=${session.token}`, { waitUntil: "load", timeout: 15_000 });
    // The saved birth of the first test; the workspace may reopen on its last view.
    await page.getByTestId("study-report").waitFor({ timeout: 15_000 });
    await openReport(page);
    await page.getByTestId("report-kind-guidebook").check();
    // A guidebook takes well under a second here, faster than a click: Generate and Cancel are
    // sent back to back, as a quick double action would send them.
    const phases = await page.evaluate(async () => {
      const call = (name) =>
        fetch(`/bridge/invoke/${name}`, {
          method: "POST",
          headers: { "content-type": "application/json", "x-kirav-token": sessionStorage.getItem("kirav.serve-token") },
          body: JSON.stringify(name === "report_generate" ? { kind: "guidebook" } : {}),
        }).then((r) => r.json());
      // In order: a cancel that overtook the generate would leave nothing to cancel.
      const generated = await call("report_generate");
      const cancelled = await call("report_cancel");
      return [generated.result.phase, cancelled.result.phase];
    });
    assert.deepEqual(phases, ["preparing", "idle"]);
    await page.getByTestId("report-generate").waitFor({ timeout: 10_000 });
    await page.waitForSelector("[data-testid=report-generate]:not(:disabled)", { timeout: 10_000 });
    assert.equal(await page.getByTestId("report-error").count(), 0);
    assert.equal(await page.getByTestId("report-filename").count(), 0);

    await page.getByTestId("report-kind-d1-phaladesh").check();
    await page.getByTestId("report-generate").click();
    await page.getByTestId("report-error").waitFor({ timeout: 10_000 });
    assert.equal(
      await page.getByTestId("report-error").textContent(),
      "Your session expired. Sign in again, then retry.",
    );
    await shoot(page, "report-panel-signed-out");
  } finally {
    await context.close();
  }
});
