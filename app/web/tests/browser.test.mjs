// The page in headless Chromium against the loopback server (kirav-sh --serve): the policy is
// sent and enforced, the bridge refuses strangers, and the page shows the core's answer.
//
//   KIRAV_SERVE_BIN=build/bin/kirav-sh KIRAV_ARTIFACTS=build/artifacts node --test tests/
//
// Chromium is Debian's (/usr/bin/chromium); nothing is downloaded.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import http from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const serveBin = process.env.KIRAV_SERVE_BIN ?? "../../build/bin/kirav-sh";
const serveArgs = (process.env.KIRAV_SERVE_ARGS ?? "--serve --port 0 --lifetime 240").split(" ").filter(Boolean);
const artifacts = process.env.KIRAV_ARTIFACTS ?? "../../build/artifacts";
const chromiumPath = process.env.KIRAV_CHROMIUM ?? "/usr/bin/chromium";
// The stand-alone server, which can publish events of its own (optional).
const probeBin = process.env.KIRAV_PROBE_BIN;

let server;
let address; // the URL printed by the server, with its token
let origin;
let token;
let port;
let browser;
let profileDir;

function startServer(bin = serveBin, args = serveArgs) {
  return new Promise((resolve, reject) => {
    const child = spawn(bin, args, { stdio: ["ignore", "pipe", "inherit"] });
    const timer = setTimeout(() => reject(new Error("the server printed no address within 10 s")), 10_000);
    let out = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]{64})/.exec(out);
      if (match) {
        clearTimeout(timer);
        resolve({ child, url: match[0], port: Number(match[1]), token: match[2] });
      }
    });
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`the server exited early with ${code}`));
    });
  });
}

// A raw request, so that Host and Origin can be what a browser would never send itself.
function rawRequest({ method = "GET", path: requestPath = "/", headers = {}, body = "" }) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port, method, path: requestPath, headers, timeout: 5000 }, (res) => {
      let text = "";
      res.setEncoding("utf8");
      res.on("data", (c) => (text += c));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: text }));
    });
    req.on("timeout", () => req.destroy(new Error("timed out")));
    req.on("error", reject);
    req.end(body);
  });
}

async function openPage(url = address) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  // Collected from the first moment of every document; init scripts are not bound by the page's policy.
  await page.addInitScript(() => {
    window.__violations = [];
    document.addEventListener("securitypolicyviolation", (e) =>
      window.__violations.push({ directive: e.violatedDirective, sample: e.sample }),
    );
  });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  const response = await page.goto(url, { waitUntil: "load", timeout: 15_000 });
  return { context, page, response, errors };
}

before(async () => {
  ({ child: server, url: address, port, token } = await startServer());
  origin = `http://127.0.0.1:${port}`;
  profileDir = mkdtempSync(path.join(tmpdir(), "kirav-browser-"));
  browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    timeout: 30_000,
    // A name that resolves to the server stands in for a DNS-rebinding attacker.
    args: [`--host-resolver-rules=MAP rebound.test 127.0.0.1`],
    env: { ...process.env, HOME: profileDir, XDG_CONFIG_HOME: profileDir, XDG_CACHE_HOME: profileDir },
  });
});

after(async () => {
  await browser?.close();
  if (server && server.exitCode === null) server.kill("SIGTERM");
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
});

test("the page shows the core's answer through the bridge", async () => {
  const { context, page, response, errors } = await openPage();
  try {
    const policy = response.headers()["content-security-policy"];
    assert.ok(policy, "an HTML response carries the policy");
    assert.match(policy, /script-src 'self' 'wasm-unsafe-eval' 'nonce-[A-Za-z0-9+/=]{24}' 'sha256-/);
    assert.match(policy, /connect-src 'self';/);
    await page.getByTestId("app-version").filter({ hasText: "1.6.0" }).waitFor({ timeout: 10_000 });
    assert.equal(await page.getByTestId("app-name").textContent(), "kirav.sh");
    await page.getByTestId("time-iso").filter({ hasText: /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/ }).waitFor({ timeout: 10_000 });
    assert.match(await page.getByTestId("time-delta-t").textContent(), /^\d+\.\d s$/);
    assert.equal(await page.getByTestId("transport").textContent(), "Connected through the local server");
    assert.equal(await page.title(), "kirav.sh");
    // The token left the address as soon as the page started.
    assert.equal(page.url(), `${origin}/`);
    assert.deepEqual(await page.evaluate(() => window.__violations), [], "our own document passes its policy");
    assert.deepEqual(errors, []);
    mkdirSync(artifacts, { recursive: true });
    await page.screenshot({ path: path.join(artifacts, "browser-page.png") });
  } finally {
    await context.close();
  }
});

test("every document gets a fresh nonce", async () => {
  const a = await rawRequest({ path: "/", headers: { Host: `127.0.0.1:${port}` } });
  const b = await rawRequest({ path: "/", headers: { Host: `127.0.0.1:${port}` } });
  const nonce = (r) => /'nonce-([^']+)'/.exec(r.headers["content-security-policy"])[1];
  assert.notEqual(nonce(a), nonce(b));
  assert.ok(a.body.includes(`<script nonce="${nonce(a)}">`));
});

test("a deep link loads the page, which routes itself", async () => {
  const { context, page, response } = await openPage(`${origin}/panchang/2026-03-20?token=${token}`);
  try {
    assert.equal(response.status(), 200);
    await page.getByTestId("app-version").filter({ hasText: "1.6.0" }).waitFor({ timeout: 10_000 });
    assert.equal(page.url(), `${origin}/panchang/2026-03-20`);
  } finally {
    await context.close();
  }
});

test("a tab without the token is told to open the printed address, a tab with it keeps working", async () => {
  for (const visit of ["/", "/index.html", "/panchang"]) {
    const { context, page, errors } = await openPage(`${origin}${visit}`);
    try {
      const notice = page.getByTestId("no-token");
      await notice.waitFor({ timeout: 10_000 });
      assert.match(await notice.textContent(), /Open the address that kirav-sh --serve printed in its terminal/, visit);
      assert.match(await notice.textContent(), /टर्मिनल/, visit);
      assert.equal(await page.getByTestId("app-version").count(), 0, `${visit}: no application without the token`);
      assert.deepEqual(errors, [], visit);
    } finally {
      await context.close();
    }
  }
  // The token stays in the tab after the first visit, so a later visit of "/" without it works.
  const { context, page, errors } = await openPage();
  try {
    await page.getByTestId("app-version").filter({ hasText: "1.6.0" }).waitFor({ timeout: 10_000 });
    for (const go of [() => page.reload(), () => page.goto(`${origin}/`), () => page.goto(`${origin}/index.html`)]) {
      await go();
      await page.getByTestId("app-version").filter({ hasText: "1.6.0" }).waitFor({ timeout: 10_000 });
      assert.equal(await page.getByTestId("no-token").count(), 0);
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("an injected inline script and eval are refused by the policy", async () => {
  const { context, page } = await openPage();
  try {
    const outcome = await page.evaluate(async () => {
      const violation = new Promise((resolve) =>
        document.addEventListener("securitypolicyviolation", (e) => resolve(e.violatedDirective), { once: true }),
      );
      const script = document.createElement("script");
      script.textContent = "window.__injected = true;";
      document.body.appendChild(script);
      const directive = await Promise.race([violation, new Promise((r) => setTimeout(() => r("none"), 3000))]);
      let evalRefused = false;
      try {
        (0, eval)("1 + 1");
      } catch (e) {
        evalRefused = e instanceof EvalError;
      }
      let handlerRan = false;
      const div = document.createElement("div");
      div.innerHTML = '<img src="data:," onerror="window.__handler = true">';
      document.body.appendChild(div);
      await new Promise((r) => setTimeout(r, 300));
      handlerRan = window.__handler === true;
      return { directive, injected: window.__injected === true, evalRefused, handlerRan };
    });
    assert.equal(outcome.injected, false, "the injected script did not run");
    assert.match(outcome.directive, /^script-src/);
    assert.equal(outcome.evalRefused, true);
    assert.equal(outcome.handlerRan, false, "inline event handlers are refused");
  } finally {
    await context.close();
  }
});

test("the page cannot reach other origins", async () => {
  const { context, page } = await openPage();
  try {
    // Another origin that would answer if the policy let the request out.
    const other = `http://localhost:${port}/`;
    const result = await page.evaluate(async (url) => {
      const violation = new Promise((resolve) =>
        document.addEventListener("securitypolicyviolation", (e) => resolve(e.violatedDirective), { once: true }),
      );
      try {
        await fetch(url, { mode: "no-cors" });
        return "reached";
      } catch {
        return (await Promise.race([violation, new Promise((r) => setTimeout(() => r("none"), 3000))])) ===
          "connect-src"
          ? "refused by policy"
          : "failed";
      }
    }, other);
    assert.equal(result, "refused by policy");
  } finally {
    await context.close();
  }
});

test("the bridge refuses callers without the token and unknown commands", async () => {
  const { context, page } = await openPage();
  try {
    const answers = await page.evaluate(async () => {
      const call = async (name, headers) => {
        const r = await fetch(`/bridge/invoke/${name}`, { method: "POST", headers, body: "{}" });
        return { status: r.status, body: await r.text() };
      };
      const tokenHeader = { "x-kirav-token": sessionStorage.getItem("kirav.serve-token") ?? "" };
      return {
        noToken: await call("app_info", {}),
        wrongToken: await call("app_info", { "x-kirav-token": "0".repeat(64) }),
        unknown: await call("delete_everything", tokenHeader),
        known: await call("app_info", tokenHeader),
      };
    });
    assert.equal(answers.noToken.status, 401);
    assert.equal(answers.wrongToken.status, 401);
    assert.equal(answers.unknown.status, 404);
    assert.equal(answers.unknown.body, '{"ok":false,"error":"unknown_command"}');
    assert.equal(answers.known.status, 200);
    assert.equal(answers.known.body, '{"ok":true,"result":{"name":"kirav.sh","version":"1.6.0"}}');
  } finally {
    await context.close();
  }
});

test("a wrong Host or Origin is refused", async () => {
  const good = { "x-kirav-token": token, "content-type": "application/json" };
  const cases = [
    { what: "rebound host", headers: { ...good, Host: `attacker.example:${port}` }, status: 421 },
    { what: "foreign origin", headers: { ...good, Host: `127.0.0.1:${port}`, Origin: "http://attacker.example" }, status: 403 },
    { what: "null origin", headers: { ...good, Host: `127.0.0.1:${port}`, Origin: "null" }, status: 403 },
    { what: "own origin", headers: { ...good, Host: `127.0.0.1:${port}`, Origin: origin }, status: 200 },
  ];
  for (const c of cases) {
    const r = await rawRequest({ method: "POST", path: "/bridge/invoke/app_info", headers: c.headers, body: "{}" });
    assert.equal(r.status, c.status, c.what);
  }
  // A browser that reaches the server under another name gets nothing, not even the page.
  const { context, response } = await openPage(`http://rebound.test:${port}/?token=${token}`);
  try {
    assert.equal(response.status(), 421);
  } finally {
    await context.close();
  }
});

test("the page receives the core's events", { skip: !probeBin && "KIRAV_PROBE_BIN not set" }, async () => {
  const ticking = await startServer(probeBin, ["--tick", "--lifetime", "60"]);
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(ticking.url, { waitUntil: "load", timeout: 15_000 });
    await page.getByTestId("transport").filter({ hasText: /· [2-9]\d* events|· \d{2,} events/ }).waitFor({ timeout: 10_000 });
  } finally {
    await context.close();
    ticking.child.kill("SIGTERM");
  }
});
