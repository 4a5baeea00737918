// web_frame_rate.js - the web build's frame rate in headless Chromium,
// measured inside the page: the web back end times every present and every
// frame update (counted as the desktop benchmark counts them) while
// Module.knotMeasure is set. Phases: the title, then a game in motion along
// the desktop benchmark's route. Also: the first title frame after the
// click, the engine test's result, the wasm memory and the site's size.
//
// Usage: node web_frame_rate.js SITE_DIR [seconds-per-phase]
"use strict";
const puppeteer = require("puppeteer-core");
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");

const siteDir = process.argv[2];
const phaseMillis = 1000 * (+process.argv[3] || 10);
const LoadingHoldMillis = 2500; // the loading screen's designed minimum
const StepUpdates = 11; // the snake steps every 11 updates on Easy

function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", siteDir]);
    let seen = "";
    server.stdout.on("data", (d) => {
      seen += d;
      const m = /port (\d+)/.exec(seen);
      if (m) resolve({ server, url: "http://127.0.0.1:" + m[1] + "/" });
    });
    server.on("exit", () => reject(new Error("the web server stopped: " + seen)));
  });
}

async function until(what, test, millis = 120000) {
  const end = Date.now() + millis;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 20));
  }
}

const titleShown = (page) =>
  page.evaluate(() => {
    const c = document.getElementById("canvas");
    if (!c || !c.width) return false;
    const copy = document.createElement("canvas");
    copy.width = c.width;
    copy.height = c.height;
    const g = copy.getContext("2d");
    g.drawImage(c, 0, 0);
    const d = g.getImageData(Math.floor(0.12 * c.width), Math.floor(0.36 * c.height), Math.floor(0.43 * c.width),
                             Math.floor(0.07 * c.height)).data;
    let orange = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] > 200 && d[i + 1] > 90 && d[i + 1] < 210 && d[i + 2] < 90) orange++;
    return orange > 2000;
  });

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

function summarise(name, m, from, to) {
  const presents = m.presents.filter((t) => t >= from && t < to);
  const updates = m.updates.filter((t) => t >= from && t < to);
  const gaps = presents.slice(1).map((t, i) => t - presents[i]).sort((a, b) => a - b);
  const seconds = (to - from) / 1000;
  console.log(`  ${name.padEnd(7)} presents/s ${(presents.length / seconds).toFixed(1).padStart(5)}` +
              `   updates/s ${(updates.length / seconds).toFixed(1).padStart(5)}` +
              `   present interval median ${gaps.length ? quantile(gaps, 0.5).toFixed(1) : "-"} ms,` +
              ` p99 ${gaps.length ? quantile(gaps, 0.99).toFixed(1) : "-"} ms`);
}

async function main() {
  const { server, url } = await startServer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "knotrunner-bench-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: profile,
    defaultViewport: { width: 1024, height: 768 },
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", "--autoplay-policy=no-user-gesture-required"],
  });
  try {
    const page = await browser.newPage();
    await page.goto(url);
    const clicked = Date.now();
    await page.click("#play");
    await until("the program", () => page.evaluate(() => !!window.Module));
    await page.evaluate(() => { Module.knotMeasure = { presents: [], updates: [] }; });
    await until("the program's start", () => page.evaluate(() => window.knotrunner.state === "running"));
    const started = Date.now() - clicked;
    const firstPresent = await until("the first frame", () =>
      page.evaluate(() => Module.knotMeasure.presents.length && Module.knotMeasure.presents[0]));
    const clickedInPage = await page.evaluate(() => window.knotrunner.clickedAt);
    await until("the title", () => titleShown(page));
    const firstTitle = Date.now() - clicked;
    const now = () => page.evaluate(() => performance.now());
    const updates = () => page.evaluate(() => Module.knotMeasure.updates.length);
    const hold = async (key) => {
      await page.keyboard.down(key);
      await new Promise((r) => setTimeout(r, 100));
      await page.keyboard.up(key);
    };

    const titleFrom = await now();
    await new Promise((r) => setTimeout(r, phaseMillis));
    const titleTo = await now();

    await hold("KeyZ");
    await until("the game", () => titleShown(page).then((t) => !t));
    const motionFrom = await now();
    const motionEnd = Date.now() + phaseMillis;
    // The desktop benchmark's route: down column 16, left along row 21/22,
    // up column 7/8, right along row 0/1, down column 26/27. Each turn is
    // pressed half a step before its step, at an absolute update count.
    await page.keyboard.down("ArrowDown");
    const first = await updates();
    await new Promise((r) => setTimeout(r, 100));
    await page.keyboard.up("ArrowDown");
    for (const [step, key] of [[10, "ArrowLeft"], [19, "ArrowUp"], [41, "ArrowRight"], [60, "ArrowDown"]]) {
      const at = first + 2 + StepUpdates * (step - 2) + 5;
      while ((await updates()) < at && Date.now() < motionEnd) await new Promise((r) => setTimeout(r, 5));
      if (Date.now() >= motionEnd) break;
      await hold(key);
    }
    while (Date.now() < motionEnd) await new Promise((r) => setTimeout(r, 20));
    const motionTo = await now();

    const m = await page.evaluate(() => Module.knotMeasure);
    const facts = await page.evaluate(() => {
      let log = "";
      try { log = new TextDecoder("latin1").decode(Module.FS.readFile("/user/knotrunner/Files/Debug.txt")); } catch (e) {}
      return { memory: Module.HEAP8.length, log: log };
    });
    const engine = facts.log.split("\r\n").filter((l) => /sprites|Particles|Settings Overwritten/.test(l)).map((l) => l.trim());
    const crashed = m.presents.filter((t) => t >= motionFrom && t < motionTo).some((t, i, a) => i > 0 && t - a[i - 1] > 1000);

    let bytes = 0, gzipped = 0;
    for (const f of fs.readdirSync(siteDir, { recursive: true })) {
      const file = path.join(siteDir, f);
      if (!fs.statSync(file).isFile()) continue;
      const data = fs.readFileSync(file);
      bytes += data.length;
      gzipped += zlib.gzipSync(data, { level: 9 }).length;
    }

    console.log(`web build in headless Chromium (SwiftShader WebGL), ${os.cpus().length} cores, ${phaseMillis / 1000} s per phase`);
    console.log(`  program running ${started} ms after the click (download, compile, storage read);` +
                ` first frame presented after ${Math.round(firstPresent - clickedInPage)} ms`);
    console.log(`  first title frame ${firstTitle} ms after the click (${firstTitle - LoadingHoldMillis} ms beyond the` +
                ` loading screen's ${LoadingHoldMillis} ms hold; the title's slide-in is part of it)`);
    summarise("title", m, titleFrom, titleTo);
    summarise("motion", m, motionFrom, motionTo);
    if (crashed) console.log("  (the snake crashed during the motion phase: the figures include the game-over hold)");
    console.log(`  engine test: ${engine.join("; ")}`);
    console.log(`  wasm memory ${(facts.memory / 1048576).toFixed(1)} MiB`);
    console.log(`  site ${(bytes / 1048576).toFixed(2)} MiB (${(gzipped / 1048576).toFixed(2)} MiB gzipped)`);
  } finally {
    await browser.close().catch(() => {});
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error("web_frame_rate: " + e.message);
  process.exit(1);
});
