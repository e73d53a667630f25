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
export async function firstFrame(page, timeout = 30000) {
  await page.waitForFunction(() => window.hexodus && window.hexodus.firstFrameMs !== null, null, { timeout });
  return page.evaluate(() => window.hexodus.firstFrameMs);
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
