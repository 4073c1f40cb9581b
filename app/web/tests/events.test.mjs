// The screen follows the core's events, not the replies: two pages on one server share the
// core's almanac controller, so a day step in one page reaches the other as an event alone.
//
//   KIRAV_SERVE_BIN=build/bin/kirav-sh node --test tests/events.test.mjs

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startSession } from "./support/serve.mjs";

const deepLink = "/panchang?date=2025-01-05&lat=23.1765&lng=75.7885&tz=Asia%2FKolkata&calendar=gregorian" +
  "&ayanamsa=lahiri&time=12h&place=Ujjain";

let server;
let origin;
let token;
let browser;
let session;

before(async () => {
  session = await startSession({ name: "events" });
  ({ server, origin, token, browser } = session);
});

after(async () => {
  await session?.stop();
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
