// session.js - a whole session of the web build in a real browser (the
// system's headless Chromium, driven by puppeteer-core with real key and
// mouse events), checked as a player would see it and against the desktop.
//
//  1. The page loads and starts on "Click to play" with no console or page
//     errors; after the click the title is drawn (its logo's pixels).
//  2. The start key starts a game; held right, the snake runs into the wall;
//     a name is typed; the score file is saved and synced to IndexedDB.
//  3. A reload keeps it: the score file comes back from storage, the desktop
//     reader finds the named record in it, and the pane shows a row.
//  4. "Download replay" (D) hands over the game's replay, and the desktop
//     `knotrunner --verify` says it matches; dropped on the page, it plays.
//  5. A second tab on the same origin says "already running" and closes.
//  6. A damaged score file in storage: the page starts and plays as the
//     desktop does, keeping the records the desktop reader keeps.
//  7. Escape, then a key, ends the program: the page offers "Play again".
// Every step waits for what it expects, with a time limit; none sleeps blind.
//
// Usage: node session.js SITE_DIR KNOTRUNNER READ_SCORES
"use strict";
const puppeteer = require("puppeteer-core");
const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const [siteDir, desktopGame, readScores] = process.argv.slice(2);
const Files = "/user/knotrunner/Files";
const ScoreFile = Files + "/271/nuscores.dat";
const StepMillis = 60000;
let server, browser, work;
const problems = [];

function fail(why) {
  throw new Error(why);
}

// Polls `test` (which may be async) until it gives a truthy value.
async function until(what, test, millis = StepMillis) {
  const end = Date.now() + millis;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) fail("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 50));
  }
}

function startServer() {
  return new Promise((resolve, reject) => {
    server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", siteDir]);
    let seen = "";
    server.stdout.on("data", (d) => {
      seen += d;
      const m = /port (\d+)/.exec(seen);
      if (m) resolve("http://127.0.0.1:" + m[1] + "/");
    });
    server.on("exit", () => reject(new Error("the web server stopped: " + seen)));
  });
}

function watch(page, name) {
  page.on("console", (m) => {
    if (m.type() === "error") problems.push(name + " console error: " + m.text());
  });
  page.on("pageerror", (e) => problems.push(name + " page error: " + e.message));
}

// KNOTRUNNER_WEB_SHOTS=DIR keeps a picture of each step, for a failure's reader.
let shotCount = 0;
async function snap(page, what) {
  const shots = process.env.KNOTRUNNER_WEB_SHOTS;
  if (shots) await page.screenshot({ path: path.join(shots, ++shotCount + "-" + what + ".png") }).catch(() => {});
}

async function hold(page, key, millis = 150) {
  await page.keyboard.down(key);
  await new Promise((r) => setTimeout(r, millis));
  await page.keyboard.up(key);
}

// --- What the page shows and stores ---------------------------------------

// Pixels of the canvas in a band given as fractions of its size, counted by
// a colour test; the WebGL canvas keeps its drawing buffer, so it reads back.
function countPixels(page, band, kind) {
  return page.evaluate(
    (band, kind) => {
      const c = document.getElementById("canvas");
      if (!c || !c.width) return 0;
      const copy = document.createElement("canvas");
      copy.width = c.width;
      copy.height = c.height;
      const g = copy.getContext("2d");
      g.drawImage(c, 0, 0);
      const x = Math.floor(band[0] * c.width), y = Math.floor(band[1] * c.height);
      const w = Math.floor((band[2] - band[0]) * c.width), h = Math.floor((band[3] - band[1]) * c.height);
      const d = g.getImageData(x, y, w, h).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) {
        const r = d[i], gr = d[i + 1], b = d[i + 2];
        if (kind === "orange" && r > 200 && gr > 90 && gr < 210 && b < 90) n++;
        if (kind === "green" && gr > 200 && r < 80 && b < 80) n++;
        if (kind === "bright" && r + gr + b > 360) n++;
      }
      return n;
    },
    band,
    kind
  );
}

const LogoBand = [0.12, 0.36, 0.55, 0.43]; // the title logo's letters, once slid in
const PromptBand = [0.2, 0.48, 0.47, 0.53]; // "Press Start (Z) To Begin"
const NameBand = [0.2, 0.3, 0.8, 0.6]; // "Enter Your Name"
const PaneRows = [0.68, 0.37, 0.99, 0.43]; // the high-score pane's first row
const DetailsBox = [0.68, 0.25, 0.99, 0.36]; // the light box over the pane
// The loading screen's logos are orange too, but neither fill the letters'
// band nor come with the start prompt.
async function titleShown(page) {
  return (await countPixels(page, LogoBand, "orange")) > 2000 && (await countPixels(page, PromptBand, "bright")) > 1500;
}

function readStored(page, file) {
  return page.evaluate((file) => {
    try {
      return Array.from(Module.FS.readFile(file));
    } catch (e) {
      return null;
    }
  }, file);
}

function logSays(page, line) {
  return readStored(page, Files + "/Debug.txt").then(
    (bytes) => bytes !== null && Buffer.from(bytes).toString("latin1").split("\r\n").includes(line)
  );
}

// The desktop's reader of a score file, on the bytes given.
function desktopRecords(bytes) {
  const folder = fs.mkdtempSync(path.join(work, "scores-"));
  fs.writeFileSync(path.join(folder, "nuscores.dat"), Buffer.from(bytes));
  return execFileSync(readScores, [folder]).toString().trim().split("\n").filter(Boolean);
}

async function startGame(page, url, name) {
  if (url) await page.goto(url);
  await page.waitForSelector("#play");
  const clicked = Date.now();
  await page.click("#play");
  await until(name + " running", () => page.evaluate(() => window.knotrunner.state === "running"));
  await until(name + " title drawn", () => titleShown(page));
  return Date.now() - clicked;
}

// Start key, right into the wall, a name, Enter; back on the title with the
// score file saved and synced.
async function playOneGame(page, name) {
  const syncs = await page.evaluate(() => Module.knotSyncs);
  await hold(page, "KeyZ");
  await until("the game to leave the title", () => titleShown(page).then((t) => !t));
  await snap(page, "game");
  await hold(page, "ArrowRight");
  await snap(page, "moving");
  await until("the name entry", () => countPixels(page, NameBand, "green").then((n) => n > 500));
  for (let i = 0; i < 8; ++i) await hold(page, "Backspace", 60);
  await page.keyboard.type(name, { delay: 60 });
  await hold(page, "Enter");
  await until("the title again", () => titleShown(page));
  await until("the score file synced", () => page.evaluate((n) => Module.knotSyncs > n, syncs));
}

async function main() {
  work = fs.mkdtempSync(path.join(os.tmpdir(), "knotrunner-web-"));
  const downloads = path.join(work, "downloads");
  fs.mkdirSync(downloads);
  const url = await startServer();
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: path.join(work, "profile"),
    defaultViewport: { width: 1024, height: 768 },
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", "--autoplay-policy=no-user-gesture-required"],
  });
  const first = await browser.newPage();
  watch(first, "first tab");
  const cdp = await first.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });

  // 1. Gate, click, title.
  await first.goto(url);
  const gateText = await first.$eval("#play", (b) => b.textContent);
  if (gateText !== "Click to play") fail("the gate says '" + gateText + "'");
  const firstTitle = await startGame(first, null, "first start");
  console.log("title drawn " + firstTitle + " ms after the click (the loading screen holds 2500 ms)");
  const emptyPane = await countPixels(first, PaneRows, "bright");

  // 2. One game, named.
  await playOneGame(first, "Webby");
  const saved = desktopRecords(await readStored(first, ScoreFile));
  if (saved.length !== 1 || saved[0].split("|")[1] !== "Webby") fail("the saved scores are " + JSON.stringify(saved));
  console.log("played and saved: " + saved[0]);

  // 3. Reload: the score is still there, and in the pane.
  await first.reload();
  await startGame(first, null, "reloaded");
  const kept = desktopRecords(await readStored(first, ScoreFile));
  if (JSON.stringify(kept) !== JSON.stringify(saved)) fail("after a reload the scores are " + JSON.stringify(kept));
  await until("the score's row in the pane", () => countPixels(first, PaneRows, "bright").then((n) => n > emptyPane + 200));
  console.log("after a reload the pane shows the score");

  // 4. The replay, downloaded, verified by the desktop build: the pointer on
  // the row shows the record's details, where P (the download key with the
  // default bindings) asks for its replay.
  const box = await first.$eval("#canvas", (c) => { const r = c.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
  await first.mouse.move(box[0] + 0.84 * box[2], box[1] + 0.4 * box[3], { steps: 5 });
  await until("the record's details", () => countPixels(first, DetailsBox, "bright").then((n) => n > 5000));
  await snap(first, "details");
  await hold(first, "KeyP");
  const replay = await until("the downloaded replay", () =>
    fs.readdirSync(downloads).find((f) => f.endsWith(".rpl")));
  const verdict = execFileSync(desktopGame, ["--verify", path.join(downloads, replay)]).toString().trim();
  if (!verdict.endsWith("matches")) fail("the desktop says: " + verdict);
  console.log("the downloaded replay on the desktop: " + verdict);

  // 4b. The same file dropped on the page is watched: the game's board
  // replaces the title until a key ends it.
  const rpl = Array.from(fs.readFileSync(path.join(downloads, replay)));
  await first.evaluate((bytes, name) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], name));
    for (const type of ["dragover", "drop"])
      document.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, rpl, replay);
  await until("the dropped replay to play", () => titleShown(first).then((t) => !t));
  await snap(first, "dropped-replay");
  await until("the title after the replay", async () => {
    await hold(first, "Space");
    return titleShown(first);
  });
  console.log("a replay dropped on the page was watched");

  // 5. A second tab is refused.
  const second = await browser.newPage();
  watch(second, "second tab");
  await second.goto(url);
  await second.click("#play");
  await until("the second tab to give up", () => second.evaluate(() => window.knotrunner.state === "closed"));
  const stillRunning = await first.evaluate(() => window.knotrunner.state);
  if (stillRunning !== "running") fail("the first tab is " + stillRunning);
  await second.close();
  console.log("a second tab was refused");

  // 6. A damaged score file in storage.
  const damaged = Buffer.concat([Buffer.from(await readStored(first, ScoreFile)),
    Buffer.from("\x00\xff|not|a|record\r\n\x01\x02\x03"), Buffer.from("12|cut")]);
  const desktopView = desktopRecords(damaged);
  await first.evaluate((file, bytes) => {
    Module.FS.writeFile(file, new Uint8Array(bytes));
    Module.knotSyncFiles();
  }, ScoreFile, Array.from(damaged));
  await first.reload();
  await startGame(first, null, "with a damaged score file");
  await playOneGame(first, "Second");
  const after = desktopRecords(await readStored(first, ScoreFile));
  const expected = desktopView.concat(after.filter((r) => r.split("|")[1] === "Second"));
  if (after.length !== expected.length || !expected.every((r) => after.includes(r)))
    fail("with a damaged file the desktop kept " + JSON.stringify(desktopView) + ", the page saved " + JSON.stringify(after));
  console.log("a damaged score file: kept " + desktopView.length + " record(s) as the desktop does, and played on");

  // 7. Leaving: Escape, the farewell, a key; the page offers to play again.
  await hold(first, "Escape");
  await until("the farewell", () => logSays(first, "Bye!"));
  // The farewell ignores what is still held from the quit: a player who
  // pressed too soon presses again.
  await until("the closing state", async () => {
    await hold(first, "Space");
    return first.evaluate(() => window.knotrunner.state === "closed");
  });
  const again = await first.$eval("#play", (b) => b.textContent);
  if (again !== "Play again") fail("after closing the button says '" + again + "'");

  if (problems.length) fail(problems.join("\n"));
  console.log("web session: all steps passed");
}

main()
  .then(() => 0, async (e) => {
    console.log("FAIL: " + e.message);
    for (const p of problems) console.log("  " + p);
    // KNOTRUNNER_WEB_SHOTS=DIR keeps a picture of every open tab.
    if (browser) {
      for (const page of await browser.pages()) {
        const log = await readStored(page, Files + "/Debug.txt").catch(() => null);
        if (log) console.log("--- Debug.txt of " + page.url() + "\n" + Buffer.from(log).toString("latin1"));
      }
    }
    const shots = process.env.KNOTRUNNER_WEB_SHOTS;
    if (shots && browser) {
      const pages = await browser.pages();
      for (let i = 0; i < pages.length; ++i)
        await pages[i].screenshot({ path: path.join(shots, "tab" + i + ".png") }).catch(() => {});
    }
    return 1;
  })
  .then(async (status) => {
    if (browser) await browser.close().catch(() => {});
    if (server) server.kill();
    if (work) fs.rmSync(work, { recursive: true, force: true });
    process.exit(status);
  });
