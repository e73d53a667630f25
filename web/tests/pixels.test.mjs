// The browser draws what the desktop build draws: the same moment (level 1, two seconds in, on
// a 540x960 screen) from the native offscreen renderer and from the page's canvas, compared by
// pixels. They share the renderer, fonts and assets; what may differ is the tutorial pointer's
// bobbing (the page runs on real time, not on a fixed step) and the odd edge pixel where
// rasterising rounds differently, hence the tolerances below.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { repo, startServer, launch, closeContext, firstFrame, waitForState } from "./browser.mjs";

const native = process.env.HEXODUS_NATIVE_BIN || path.join(repo, "build/dev/src/app/hexodus");
const CHANNEL_STEP = 48;        // a pixel differs when one of its channels is off by more than this
const MAX_DIFFERENT = 0.01;     // at most this share of pixels may differ
const MAX_MEAN = 1.0;           // mean absolute difference per channel, 0..255

test("the page draws level 1 as the native build does", { skip: !fs.existsSync(native) && `no native build at ${native} (bash scripts/test.sh builds it)` }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "hexodus-pixels-"));
  const { server, url } = await startServer();
  const ctx = await launch(null, { viewport: { width: 540, height: 960 }, deviceScaleFactor: 1 });
  try {
    const png = path.join(dir, "native.png");
    execFileSync(native, ["--headless", "--mute", "--window-size", "540x960", "--seconds", "2", "--data-dir", dir, "--seed", "7",
      "--screenshot", png], { stdio: "ignore" });
    const page = await ctx.newPage();
    await page.goto(url + "?seed=7");  // the sky's colour is drawn by lot
    await firstFrame(page);
    await waitForState(page, (t) => t.time >= 2.0 && t.state === "Main", "two seconds of play");
    const result = await page.evaluate(async ({ dataUrl, step }) => {
      const img = new Image();
      img.src = dataUrl;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0);
      const a = g.getImageData(0, 0, c.width, c.height).data;
      const game = document.getElementById("canvas");
      const b = game.getContext("2d").getImageData(0, 0, game.width, game.height).data;
      if (game.width !== c.width || game.height !== c.height) return { size: [game.width, game.height, c.width, c.height] };
      let different = 0, sum = 0;
      for (let i = 0; i < a.length; i += 4) {
        let worst = 0;
        for (let k = 0; k < 3; k++) {
          const d = Math.abs(a[i + k] - b[i + k]);
          sum += d;
          worst = Math.max(worst, d);
        }
        if (worst > step) different++;
      }
      const n = a.length / 4;
      return { different: different / n, mean: sum / (n * 3) };
    }, { dataUrl: "data:image/png;base64," + fs.readFileSync(png).toString("base64"), step: CHANNEL_STEP });
    assert.equal(result.size, undefined, `canvas and screenshot sizes differ: ${result.size}`);
    console.log(`pixels: ${(result.different * 100).toFixed(2)}% differ by more than ${CHANNEL_STEP}, mean difference ${result.mean.toFixed(2)}`);
    assert.ok(result.different <= MAX_DIFFERENT, `${(result.different * 100).toFixed(2)}% of pixels differ`);
    assert.ok(result.mean <= MAX_MEAN, `mean difference ${result.mean.toFixed(2)}`);
  } finally {
    await closeContext(ctx);
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
