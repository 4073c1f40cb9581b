// The almanac screen in headless Chromium against the loopback server, with the place-search
// peer standing in for the geocoding service. Screenshots at 1280×800 and 390×640 and the
// measured time from an action to the new almanac on screen are kept in the artifacts folder.
//
//   KIRAV_SERVE_BIN=build/bin/kirav-sh KIRAV_ARTIFACTS=build/artifacts node --test tests/almanac.test.mjs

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
const timings = [];

before(async () => {
  session = await startSession({ name: "almanac", placeSearchPeer: true });
  ({ server, origin, token, browser } = session);
});

after(async () => {
  if (timings.length) {
    const sorted = [...timings].sort((a, b) => a - b);
    const summary = {
      samples: sorted.length,
      medianMs: sorted[Math.floor(sorted.length / 2)],
      maxMs: sorted[sorted.length - 1],
      all: timings,
    };
    console.log(`almanac shown after an action: median ${summary.medianMs} ms, max ${summary.maxMs} ms (${summary.samples} actions)`);
    mkdirSync(artifacts, { recursive: true });
    writeFileSync(path.join(artifacts, "almanac-timings.json"), JSON.stringify(summary, null, 2) + "\n");
  }
  await session?.stop();
});

async function open(url, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, ...options });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(url, { waitUntil: "load", timeout: 15_000 });
  return { context, page, errors };
}

const cards = (page) => page.locator("[data-card]");
const cardTitles = (page) => page.locator("[data-card] .ui-card__title").allTextContents();

// Waits until the almanac shows `text` in the place heading, then records the time it took.
async function settled(page, testId, text) {
  await page.getByTestId(testId).filter({ hasText: text }).waitFor({ timeout: 10_000 });
  await page.waitForFunction(() => document.documentElement.dataset.almanacMs !== undefined);
  const ms = await page.evaluate(() => {
    const list = window.__kiravAlmanacMs ?? [];
    return list[list.length - 1];
  });
  if (typeof ms === "number") timings.push(ms);
}

function todayIn(zone) {
  const parts = new Intl.DateTimeFormat("en-GB", { timeZone: zone, weekday: "long", day: "numeric", month: "long", year: "numeric" })
    .formatToParts(new Date());
  const get = (type) => parts.find((p) => p.type === type).value;
  return `${get("weekday")}, ${get("day")} ${get("month")} ${get("year")}`;
}

test("the first visit shows today's almanac at the default place, the day's card first and then the eight cards", async () => {
  const { context, page, errors } = await open(`${origin}/panchang?token=${token}`);
  try {
    await page.getByTestId("panchang-place").filter({ hasText: "Ujjain" }).waitFor({ timeout: 10_000 });
    assert.equal(await page.getByTestId("panchang-date").textContent(), todayIn("Asia/Kolkata"));
    // Headless Chromium has no position to give: the screen says so and keeps the default.
    await page.getByTestId("panchang-notice")
      .filter({ hasText: "Current location was unavailable. Choose a reference place or enter coordinates." })
      .waitFor({ timeout: 15_000 });
    await cards(page).nth(8).waitFor();
    const titles = await cardTitles(page);
    assert.equal(titles.length, 9);
    assert.equal(titles[0], "At a glance");
    assert.deepEqual(titles.slice(2, 8), [
      "Daily transitions",
      "Sunrise to sunrise divisions",
      "Panchang at local sunrise",
      "Muhurta and customary caution periods",
      "Traditional cautions",
      "Observances",
    ]);
    assert.match(await page.getByTestId("panchang-ayanamsa").textContent(), /^Lahiri ayanamsa at sunrise: \d+\.\d{4}°$/);
    assert.match(page.url(), /\/panchang\?date=\d{4}-\d\d-\d\d&lat=23\.1765&lng=75\.7885&tz=Asia%2FKolkata&calendar=gregorian&ayanamsa=lahiri&time=12h&place=Ujjain$/);
    await page.getByTestId("day-horizon").waitFor();
    mkdirSync(artifacts, { recursive: true });
    await page.screenshot({ path: path.join(artifacts, "almanac-1280x800.png") });
    await page.setViewportSize({ width: 390, height: 640 });
    await page.waitForTimeout(200);
    await page.screenshot({ path: path.join(artifacts, "almanac-390x640.png") });
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the narrow page scrolls sideways by ${overflow}px`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("reference places, place search, day steps, Hindi, and a deep link that comes back the same", async () => {
  const { context, page, errors } = await open(`${origin}/panchang?token=${token}`);
  try {
    await cards(page).first().waitFor({ timeout: 10_000 });
    await page.getByTestId("reference-Varanasi").click();
    await settled(page, "panchang-place", "Varanasi");
    assert.match(page.url(), /place=Varanasi$/);

    await page.getByTestId("place-query").fill("Lon");
    await page.getByTestId("place-search").click();
    const results = page.getByTestId("place-results").locator("button");
    await results.first().waitFor({ timeout: 10_000 });
    assert.equal(await results.count(), 2);
    await results.first().click();
    await settled(page, "panchang-place", "London, England, United Kingdom");
    assert.match(page.url(), /tz=Europe%2FLondon/);

    // The fixture's places with broken zones are dropped by the core.
    await page.getByTestId("place-query").fill("Newtown");
    await page.getByTestId("place-search").click();
    await page.getByText("No place matches that name.").waitFor({ timeout: 10_000 });

    const day = await page.getByTestId("panchang-date").textContent();
    const date = new URL(page.url()).searchParams.get("date");
    await page.getByTestId("next-day").click();
    await page.waitForFunction((d) => new URL(location.href).searchParams.get("date") !== d, date);
    await settled(page, "panchang-date", /./);
    assert.notEqual(await page.getByTestId("panchang-date").textContent(), day);
    await page.getByTestId("previous-day").click();
    await settled(page, "panchang-date", day);
    assert.equal(new URL(page.url()).searchParams.get("date"), date);

    await page.getByTestId("language-hi").click();
    await page.locator('[data-testid=panchang-screen][lang="hi"]').waitFor({ timeout: 10_000 });
    assert.match(await cards(page).first().locator(".ui-card__title").textContent(), /[\u0900-\u097F]/);
    // The Devanagari face is the page's own, not whatever the machine has.
    await page.evaluate(() => document.fonts.ready);
    assert.ok(await page.evaluate(() => document.fonts.check('16px "Noto Sans Devanagari"', "पंचांग")));
    await page.getByTestId("language-en").click();
    await page.locator('[data-testid=panchang-screen][lang="en"]').waitFor({ timeout: 10_000 });

    const deepLink = page.url();
    const before = await page.getByTestId("panchang-cards").innerText();
    await page.reload({ waitUntil: "load" });
    await cards(page).nth(8).waitFor({ timeout: 10_000 });
    assert.equal(page.url(), deepLink);
    assert.equal(await page.getByTestId("panchang-cards").innerText(), before);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// Latin letters a Hindi page may still show: the product's names, the language switch's own
// name, zone names and the place the user typed.
function latinOutsideAllowList(text, typed = []) {
  let rest = text;
  for (const name of typed) rest = rest.split(name).join("");
  rest = rest.replace(/kirav\.sh|duzezIRI|English|[A-Z][A-Za-z_]+(\/[A-Za-z_+-]+)+/g, "");
  return rest.match(/[A-Za-z]+/g) ?? [];
}

test("the Hindi almanac shows no English, in the Hindu-date mode too, wide and narrow", async () => {
  const { context, page, errors } = await open(
    `${origin}/panchang?date=2025-01-05&lat=28.6139&lng=77.209&tz=Asia%2FKolkata&place=Delhi&token=${token}`,
  );
  try {
    await cards(page).nth(7).waitFor({ timeout: 10_000 });
    await page.getByTestId("language-hi").click();
    await page.locator('[data-testid=panchang-screen][lang="hi"]').waitFor({ timeout: 10_000 });
    // The page's own labels arrive from the core a moment after the almanac.
    await page.locator("#place-title").filter({ hasText: "स्थान" }).waitFor({ timeout: 10_000 });
    await page.getByTestId("tab-search").filter({ hasText: "खोज" }).waitFor({ timeout: 10_000 });
    await page.getByTestId("calendar-hindu").click();
    await page.getByTestId("hindu-picker").waitFor({ timeout: 10_000 });
    await page.evaluate(() => document.fonts.ready);
    await page.evaluate(() => window.scrollTo(0, 0));
    mkdirSync(artifacts, { recursive: true });
    await page.screenshot({ path: path.join(artifacts, "almanac-hindi-1280x800.png") });
    assert.deepEqual(latinOutsideAllowList(await page.locator("body").innerText(), ["Delhi"]), []);
    await page.setViewportSize({ width: 390, height: 640 });
    await page.waitForFunction(() => window.innerWidth === 390);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: path.join(artifacts, "almanac-hindi-390x640.png") });
    assert.deepEqual(latinOutsideAllowList(await page.locator("body").innerText(), ["Delhi"]), []);
    // Options of the pickers are shown when opened: they are Hindi too.
    const options = await page.locator("select option").allTextContents();
    assert.deepEqual(latinOutsideAllowList(options.join(" ")), []);
    // The frame follows: the start screen and the reading notice speak Hindi as well.
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.getByTestId("tab-home").click();
    await page.getByTestId("reader-notice").waitFor({ timeout: 10_000 });
    await page.getByTestId("time-jd").filter({ hasText: /\d/ }).waitFor({ timeout: 10_000 });
    await page.screenshot({ path: path.join(artifacts, "home-hindi-1280x800.png") });
    assert.deepEqual(latinOutsideAllowList(await page.locator("body").innerText()), []);
    await page.getByTestId("open-panchang").click();
    await page.getByTestId("panchang-screen").waitFor({ timeout: 10_000 });
    // The language is the core's: the tests after this one expect English.
    await page.getByTestId("calendar-gregorian").click();
    await page.getByTestId("language-en").click();
    await page.locator('[data-testid=panchang-screen][lang="en"]').waitFor({ timeout: 10_000 });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("a bad query names its fault and shows the default almanac; a place from the address stays text", async () => {
  const cases = [
    ["lat=23&lng=75&tz=Mars%2FBase", "Unknown time zone “Mars/Base”."],
    ["lat=123&lng=75&tz=UTC", "Latitude must be between -90 and 90."],
    ["date=2025-02-30", "The date in the address must be a real date written YYYY-MM-DD."],
    ["date=1850-01-05", "Dates from 1900 to 2100 are supported."],
    ["date=2025-01-05&date=2025-01-06", "The address names “date” more than once."],
    ["ayanamsa=fagan", "The address's “ayanamsa” is not one of the choices."],
  ];
  for (const [query, message] of cases) {
    const { context, page } = await open(`${origin}/panchang?${query}&token=${token}`);
    try {
      await page.getByTestId("panchang-error").filter({ hasText: message }).waitFor({ timeout: 10_000 });
      await cards(page).nth(8).waitFor({ timeout: 10_000 });
    } finally {
      await context.close();
    }
  }
  // With an almanac on screen, a bad address keeps it there beside the message.
  {
    const { context, page } = await open(`${origin}/panchang?date=2025-03-01&lat=25.3176&lng=82.9739&tz=Asia%2FKolkata&place=Varanasi&token=${token}`);
    try {
      await settled(page, "panchang-date", "Saturday, 1 March 2025");
      await page.evaluate(() => {
        history.pushState(null, "", "/panchang?date=2025-03-02&lat=95&lng=82.9739&tz=Asia%2FKolkata&place=Varanasi");
        dispatchEvent(new PopStateEvent("popstate"));
      });
      await page.getByTestId("panchang-error").filter({ hasText: "Latitude must be between -90 and 90." }).waitFor({ timeout: 10_000 });
      assert.equal(await page.getByTestId("panchang-date").textContent(), "Saturday, 1 March 2025");
      assert.equal(await page.getByTestId("panchang-place").textContent(), "Varanasi");
    } finally {
      await context.close();
    }
  }
  const markup = encodeURIComponent('<img src=x onerror="window.__owned=1">Evil');
  const { context, page, errors } = await open(`${origin}/panchang?lat=10&lng=20&tz=UTC&place=${markup}&token=${token}`);
  try {
    await page.getByTestId("panchang-place").filter({ hasText: "<img" }).waitFor({ timeout: 10_000 });
    assert.equal(await page.locator("[data-testid=panchang-place] img").count(), 0);
    assert.equal(await page.evaluate(() => window.__owned), undefined);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("a Hindu date is resolved by the core and becomes the civil date", async () => {
  const { context, page, errors } = await open(
    `${origin}/panchang?date=2025-01-05&lat=28.6139&lng=77.209&tz=Asia%2FKolkata&place=Delhi&token=${token}`,
  );
  try {
    await cards(page).nth(7).waitFor({ timeout: 10_000 });
    await page.getByTestId("calendar-hindu").click();
    await page.getByTestId("hindu-picker").waitFor({ timeout: 10_000 });
    // The summary card leads with the Hindu day in this mode.
    assert.match(await cards(page).nth(8).locator(".ui-card__title").textContent(), /^(Adhika )?Pausha, /);
    await page.getByTestId("hindu-year").fill("2081");
    await page.getByTestId("hindu-month").selectOption("7");
    await page.getByTestId("hindu-paksha").selectOption("krishna");
    await page.getByTestId("hindu-tithi").fill("14");
    await page.getByTestId("hindu-apply").click();
    await settled(page, "panchang-date", "Thursday, 31 October 2024");
    assert.match(page.url(), /date=2024-10-31&.*calendar=hindu/);
    await page.getByTestId("hindu-tithi").fill("16");
    await page.getByTestId("hindu-apply").click();
    await page.getByTestId("panchang-notice").filter({ hasText: "We could not find that Hindu calendar day." }).waitFor();
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("the device's position becomes the place, in the device's zone", async () => {
  const { context, page } = await open(`${origin}/panchang?token=${token}`, {
    permissions: ["geolocation"],
    geolocation: { latitude: 40.7128, longitude: -74.006 },
    timezoneId: "America/New_York",
  });
  try {
    await cards(page).first().waitFor({ timeout: 10_000 });
    await page.getByTestId("locate").click();
    await settled(page, "panchang-place", "40.7128°, -74.0060°, Current location");
    assert.match(page.url(), /tz=America%2FNew_York/);
    assert.equal(await page.getByTestId("panchang-date").textContent(), todayIn("America/New_York"));
  } finally {
    await context.close();
  }
});

test("the tabs, the redirects and the screens not built yet", async () => {
  const { context, page } = await open(`${origin}/labs?token=${token}`);
  try {
    await page.waitForURL(`${origin}/?view=labs`, { timeout: 10_000 });
    await page.getByTestId("home").waitFor();
    // No reading service is configured for this run: the start-up notice says so and offers a retry.
    await page.getByTestId("reader-notice")
      .filter({ hasText: "Cannot connect to the reading service. Check your connection and try again." })
      .waitFor({ timeout: 10_000 });
    await page.getByTestId("reader-retry").click();
    await page.getByTestId("reader-notice").waitFor({ timeout: 10_000 });
    assert.deepEqual(await page.locator(".ui-tabs__tab").allTextContents(), ["kirav.sh", "Search", "duzezIRI", "Jyotish", "Panchang", "Profile"]);
    await page.getByTestId("tab-search").click();
    await page.waitForURL(`${origin}/search`);
    await page.getByTestId("search-screen").waitFor();
    await page.getByTestId("tab-duzeziri").click();
    await page.waitForURL(`${origin}/duzeziri`);
    await page.getByTestId("not-built").filter({ hasText: "is not in this build yet" }).waitFor();
    await page.getByTestId("open-panchang").click();
    await page.waitForURL(/\/panchang\?date=/, { timeout: 10_000 });
    await page.goto(`${origin}/support`);
    await page.waitForURL(`${origin}/profile/about`, { timeout: 10_000 });
    // A one-part path names a text of the library: the reader decides, and without a reading
    // service it says it cannot reach one.
    await page.goto(`${origin}/nowhere`);
    await page.getByTestId("reader").getByTestId("lit-notice")
      .filter({ hasText: "Cannot connect to the reading service." }).waitFor({ timeout: 10_000 });
    await page.goto(`${origin}/blog/a/b`);
    await page.getByTestId("not-found").waitFor({ timeout: 10_000 });
  } finally {
    await context.close();
  }
});
