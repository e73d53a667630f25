// Shared by the browser tests: the built page served on 127.0.0.1 and Debian's Chromium driven
// through playwright-core (no browser of its own is downloaded).
import path from "node:path";
import fs from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serve } from "../server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, "..", "..");
export const site = path.resolve(process.env.HEXODUS_WEB_SITE || path.join(repo, "build/web/build/site"));
export const chromiumPath = process.env.HEXODUS_CHROMIUM || "/usr/bin/chromium";

export async function startServer() {
  if (!fs.existsSync(path.join(site, "hexodus.wasm"))) throw new Error(`no web build in ${site}: run bash scripts/web.sh --build-only`);
  const server = await serve(site, 0);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// A browser of its own for each use; `userDataDir` keeps its storage (IndexedDB, the service
// worker's cache) for a later launch.
export async function launch(userDataDir, contextOptions = {}) {
  const args = ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--autoplay-policy=no-user-gesture-required"];
  if (userDataDir) {
    return chromium.launchPersistentContext(userDataDir, { executablePath: chromiumPath, headless: true, args, ...contextOptions });
  }
  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args });
  const context = await browser.newContext(contextOptions);
  context.browserInstance = browser;
  return context;
}

export async function closeContext(context) {
  await context.close();
  if (context.browserInstance) await context.browserInstance.close();
}

// Waits for the game's first frame and returns the page's time of it (ms since navigation).
// Told by the page's own event, not by waitForFunction: its helper script (a third of a megabyte
// parsed on the page's main thread) would otherwise land in the middle of the start it measures.
export async function firstFrame(page, timeout = 30000) {
  return page.evaluate((ms) => new Promise((resolve, reject) => {
    const at = () => window.hexodus && window.hexodus.firstFrameMs;
    if (at() != null) return resolve(at());
    const timer = setTimeout(() => reject(new Error(`no first frame within ${ms} ms`)), ms);
    window.addEventListener("hexodus-first-frame", () => {
      clearTimeout(timer);
      resolve(at());
    }, { once: true });
  }), timeout);
}

export async function state(page) {
  return page.evaluate(() => window.hexodus.state());
}

// Polls the state snapshot until check(state) holds.
export async function waitForState(page, check, what, timeout = 30000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await state(page);
    if (check(last)) return last;
    await page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(last).slice(0, 600)}`);
}

// Debian's Chromium started by hand on a profile folder, so that a test can kill it the hard way
// (SIGKILL to its whole process group) as a phone or a crash would; playwright attaches over CDP.
export async function spawnBrowser(profileDir) {
  const { spawn } = await import("node:child_process");
  const proc = spawn(chromiumPath, ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
    "--no-first-run", "--no-default-browser-check", "--remote-debugging-port=0", `--user-data-dir=${profileDir}`,
    "about:blank"], { detached: true, stdio: ["ignore", "ignore", "pipe"] });
  const ws = await new Promise((resolve, reject) => {
    let err = "";
    const timer = setTimeout(() => reject(new Error("Chromium did not start: " + err.slice(-500))), 30000);
    proc.stderr.on("data", (d) => {
      err += d;
      const m = err.match(/DevTools listening on (ws:\/\/\S+)/);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    proc.on("exit", (code) => reject(new Error(`Chromium exited (${code}): ${err.slice(-500)}`)));
  });
  proc.stderr.resume();
  const browser = await chromium.connectOverCDP(ws);
  const kill = () => new Promise((resolve) => {
    if (proc.exitCode !== null || proc.signalCode) return resolve();
    proc.once("exit", () => resolve());
    try { process.kill(-proc.pid, "SIGKILL"); } catch { resolve(); }
  });
  return { browser, context: browser.contexts()[0], kill };
}

// Plays level 1 (the tutorial) the way a player would: the character the tutorial points at,
// else any idle one, through `tap(x, y)` (the mouse or a finger), until the level is won.
export async function winLevelOne(page, tap) {
  const end = Date.now() + 60000;
  for (;;) {
    if (Date.now() > end) throw new Error("level 1 not won in time: " + JSON.stringify(await state(page)).slice(0, 600));
    const s = await state(page);
    if (s.game_status === "Win") return s;
    const busy = (s.characters || []).some((c) => c.status !== "Idle" && c.status !== "Hide");
    const idle = (s.characters || []).filter((c) => c.status === "Idle");
    if (s.state !== "Main" || s.game_status !== "Playing" || busy || !idle.length) {
      await page.waitForTimeout(100);
      continue;
    }
    const ptr = s.tutorial && s.tutorial.pointer;
    const tile = ptr && ptr.shown ? ptr.tile : idle[0].tile;
    const p = await page.evaluate(([x, y]) => window.hexodus.charPoint(x, y), tile);
    if (!p) {
      await page.waitForTimeout(100);
      continue;
    }
    await tap(p.x, p.y);
    // Wait for the tap to be taken (a move counted), so one tap is not sent twice. The game
    // takes no tap while the board is still settling (the level's entrance): a tap not taken
    // within a few seconds is made again, as a player would.
    await waitForState(page, (t) => t.move_count > s.move_count || t.game_status !== "Playing", "the tap to count", 3000)
      .catch(() => {});
  }
}
