// Time from navigation to the game's first frame in headless Chromium, median of N page loads:
// "cold" in a fresh browser profile (nothing cached), "warm" on a reload of the same page; and,
// of the cold loads, the time to the game's main() (what the page's loading takes).
//   node web/first-frame.mjs [N]      (after bash scripts/web.sh --build-only)
import { startServer, launch, closeContext, firstFrame } from "./tests/browser.mjs";

const runs = Number(process.argv[2] || 7);
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const { server, url } = await startServer();
const cold = [], warm = [], main = [];
for (let i = 0; i < runs; i++) {
  const ctx = await launch(null, { viewport: { width: 540, height: 960 } });
  const page = await ctx.newPage();
  await page.goto(url);
  cold.push(await firstFrame(page));
  main.push(await page.evaluate(() => window.hexodus.mainMs));
  await page.reload();
  warm.push(await firstFrame(page));
  await closeContext(ctx);
}
server.close();
const fmt = (a) => a.map((x) => x.toFixed(0)).join(" ");
console.log(`main(), cold:       median ${median(main).toFixed(0)} ms (${fmt(main)})`);
console.log(`first frame, cold: median ${median(cold).toFixed(0)} ms (${fmt(cold)})`);
console.log(`first frame, warm: median ${median(warm).toFixed(0)} ms (${fmt(warm)})`);
