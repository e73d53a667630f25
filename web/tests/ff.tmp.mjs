import { startServer, launch, closeContext, firstFrame } from "./browser.mjs";
const { server, url } = await startServer();
const r = [];
for (let i = 0; i < 5; i++) {
  const ctx = await launch(null, { viewport: { width: 540, height: 960 } });
  const page = await ctx.newPage();
  await page.goto(url); r.push(await firstFrame(page));
  await page.reload(); r.push("warm:" + (await firstFrame(page)).toFixed(0));
  await closeContext(ctx);
}
console.log(r.map(x => typeof x === "number" ? x.toFixed(0) : x).join(" "));
server.close();
