// The web build in a real browser: first frame, playing by mouse and by touch, progress kept
// across a reload and a killed browser, offline play, a browser without IndexedDB.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { startServer, launch, closeContext, spawnBrowser, firstFrame, state, waitForState, winLevelOne } from "./browser.mjs";

let server, url;
const profiles = [];
before(async () => ({ server, url } = await startServer()));
after(() => {
  server.close();
  for (const p of profiles) fs.rmSync(p, { recursive: true, force: true });
});

function profile() {
  const p = fs.mkdtempSync(path.join(os.tmpdir(), "hexodus-web-"));
  profiles.push(p);
  return p;
}

test("desktop: first frame, canvas follows the window, level 1 won with the mouse, progress survives a killed browser and a reload", async () => {
  const dir = profile();
  let b = await spawnBrowser(dir);
  try {
    let page = b.context.pages()[0] || (await b.context.newPage());
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(url);
    const ms = await firstFrame(page);
    console.log(`first frame ${ms.toFixed(0)} ms after navigation (cold profile)`);
    let s = await waitForState(page, (t) => t.state === "Main" && t.game_status === "Playing", "level 1");
    assert.equal(s.level_total, 1);
    // The game's clock follows the page's: each frame moves it on by the time that has passed.
    const clock = () => page.evaluate(() => [performance.now() / 1000, window.hexodus.state().time]);
    const [wall0, game0] = await clock();
    await page.waitForTimeout(1000);
    const [wall1, game1] = await clock();
    const rate = (game1 - game0) / (wall1 - wall0);
    assert.ok(rate > 0.5 && rate < 1.5, `game time runs at ${rate.toFixed(2)}x the page's`);
    assert.ok(await page.evaluate(() => window.hexodus.persistent), "the store is on IndexedDB");
    // The canvas fills the viewport, and follows it when the window changes.
    assert.deepEqual(await page.evaluate(() => [canvas.width, canvas.height]), [1280, 800]);
    await page.setViewportSize({ width: 1000, height: 700 });
    await page.waitForFunction(() => canvas.width === 1000 && canvas.height === 700, null, { timeout: 5000 });

    const syncsBefore = await page.evaluate(() => window.hexodus.syncs);
    s = await winLevelOne(page, (x, y) => page.mouse.click(x, y));
    assert.equal(s.level_total, 2);
    // The win reaches IndexedDB on its own, shortly after it is stored; then the browser dies.
    await page.waitForFunction((n) => window.hexodus.syncs > n, syncsBefore, { timeout: 10000 });
    await page.waitForTimeout(500);
    await b.kill();

    b = await spawnBrowser(dir);
    page = b.context.pages()[0] || (await b.context.newPage());
    await page.goto(url);
    await firstFrame(page);
    s = await waitForState(page, (t) => t.state === "Main" && t.level_total !== undefined, "the main screen");
    assert.equal(s.level_total, 2, "the browser killed after the win reopens at level 2");

    await page.reload();
    await firstFrame(page);
    s = await waitForState(page, (t) => t.state === "Main" && t.level_total !== undefined, "the main screen");
    assert.equal(s.level_total, 2, "a reload keeps level 2");
  } finally {
    await b.browser.close().catch(() => {});
    await b.kill();
  }
});

test("phone: 390x844 at 3x, the canvas is drawn at full density, level 1 is won by touch, with sound", async () => {
  const ctx = await launch(null, { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  try {
    const page = await ctx.newPage();
    const warnings = [];
    page.on("console", (m) => m.type() === "warning" && warnings.push(m.text()));
    await page.goto(url);
    await firstFrame(page);
    await waitForState(page, (t) => t.state === "Main" && t.game_status === "Playing", "level 1");
    const size = await page.evaluate(() => [canvas.width, canvas.height]);
    assert.deepEqual(size, [1170, 2532]);
    const s = await winLevelOne(page, (x, y) => page.touchscreen.tap(x, y));
    assert.equal(s.level_total, 2);
    // The taps and the win played their sounds through the browser's audio, every file read.
    assert.ok(s.audio.sounds_started > 0, JSON.stringify(s.audio));
    assert.ok(await page.evaluate(() => Boolean(Module.SDL2 && Module.SDL2.audioContext)), "the game opened Web Audio");
    assert.deepEqual(await page.evaluate(() => window.hexodus.log.filter((l) => /no sound/.test(l))), []);
    assert.deepEqual(warnings.filter((w) => /cannot play|sound/i.test(w)), []);
  } finally {
    await closeContext(ctx);
  }
});

test("offline: after a first visit, a reload without network still starts the game", async () => {
  const ctx = await launch(null, { viewport: { width: 540, height: 960 } });
  try {
    const page = await ctx.newPage();
    await page.goto(url);
    await firstFrame(page);
    // The service worker has stored every file and controls the page.
    await page.evaluate(() => window.hexodus.serviceWorker);
    await page.waitForFunction(async () => {
      const c = await caches.open("hexodus-v1");
      return (await c.keys()).length >= 9 && navigator.serviceWorker.controller !== null;
    }, null, { timeout: 30000 });
    await ctx.setOffline(true);
    assert.equal(await page.evaluate(() => fetch("/nowhere").then(() => "online", () => "offline")), "offline");
    await page.reload();
    await firstFrame(page);
    const s = await waitForState(page, (t) => t.state === "Main" && t.game_status === "Playing", "level 1, offline");
    assert.equal(s.level_total, 1);
  } finally {
    await closeContext(ctx);
  }
});

test("without IndexedDB the game runs on memory and says progress will not be kept", async () => {
  const ctx = await launch(null, { viewport: { width: 540, height: 960 } });
  try {
    await ctx.addInitScript(() => Object.defineProperty(window, "indexedDB", { value: undefined }));
    const page = await ctx.newPage();
    await page.goto(url);
    await firstFrame(page);
    await waitForState(page, (t) => t.state === "Main", "the main screen");
    assert.equal(await page.evaluate(() => window.hexodus.persistent), false);
    const notice = page.locator("#notice");
    assert.ok(await notice.isVisible());
    assert.match(await notice.textContent(), /progress will not be kept/);
  } finally {
    await closeContext(ctx);
  }
});

test("a damaged store in IndexedDB is moved aside and the game starts afresh", async () => {
  const ctx = await launch(null, { viewport: { width: 540, height: 960 } });
  try {
    const page = await ctx.newPage();
    await page.goto(url);
    await firstFrame(page);
    await waitForState(page, (t) => t.state === "Main", "the main screen");
    // Garbage where the store was, as a broken disk would leave it, written through to IndexedDB.
    assert.equal(await page.evaluate(() => {
      const FS = Module.FS;
      for (const f of FS.readdir("/data")) if (f.startsWith("prefs.db")) FS.unlink("/data/" + f);
      FS.writeFile("/data/prefs.db", new Uint8Array(16384).fill(0x5a));
      return window.hexodus.flush();
    }), true);
    await page.reload();
    await firstFrame(page);
    const s = await waitForState(page, (t) => t.state === "Main" && t.game_status === "Playing", "level 1");
    assert.equal(s.level_total, 1);
    const files = await page.evaluate(() => Module.FS.readdir("/data"));
    assert.ok(files.some((f) => /^prefs\.db\.corrupt-\d+$/.test(f)), `moved aside: ${files}`);
    assert.ok(files.includes("prefs.db"), "a fresh store");
  } finally {
    await closeContext(ctx);
  }
});

test("a browser set to Japanese: the game speaks Japanese and its fonts draw every character", async () => {
  const ctx = await launch(null, { viewport: { width: 540, height: 960 }, deviceScaleFactor: 1, locale: "ja-JP" });
  try {
    const page = await ctx.newPage();
    const problems = [];
    page.on("console", (m) => m.type() === "warning" && problems.push(m.text()));
    await page.goto(url);
    await firstFrame(page);
    const s = await waitForState(page, (t) => t.state === "Main" && t.game_status === "Playing" && t.texts, "level 1");
    assert.equal(await page.evaluate(() => navigator.language), "ja-JP");
    // Kana or kanji on screen: the game took the browser's language and did not fall back to
    // English, which it does when a font lacks a character of the language.
    const shown = JSON.stringify(s.texts);
    assert.match(shown, /[\u3040-\u30ff\u4e00-\u9fff]/, `Japanese texts expected: ${shown.slice(0, 400)}`);
    assert.deepEqual(problems.filter((p) => /font|glyph|English/i.test(p)), []);
    const shot = path.join(os.tmpdir(), "hexodus-web-ja.png");
    await page.screenshot({ path: shot });
    console.log(`screenshot in Japanese: ${shot}`);
  } finally {
    await closeContext(ctx);
  }
});
