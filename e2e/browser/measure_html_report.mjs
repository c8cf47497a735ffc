// Opens an HTML report of the runner in a cold system Chromium, RUNS times
// (a new browser and profile each time), and prints the medians as one JSON
// line: the time until the page is interactive (from the start of its
// navigation to the first frame after its script marked it ready, as the
// page itself tells it), the script heap it keeps once
// drawn (after a garbage collection), its element count, and the time the
// table's filter takes to answer a typed word.
//
// Usage: node measure_html_report.mjs CHROMIUM PAGE.html [RUNS] [FILTER_WORD]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [browserPath, pagePath, runsText = '5', word = '_0005'] = process.argv.slice(2);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measureOnce() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'html-report-measure-'));
  const browser = await puppeteer.launch({executablePath: browserPath, headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--js-flags=--expose-gc', `--user-data-dir=${profile}`]});
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 900});
    // Watches for the ready mark from the first moment, so that the time
    // does not include this process's polling.
    await page.evaluateOnNewDocument(() => {
      // A page with the run history is ready when its history's part is drawn too.
      new MutationObserver((changes, observer) => {
        if (!document.body || document.body.dataset.ready !== 'true') return;
        if (document.getElementById('history-data') && document.body.dataset.history !== 'ready') return;
        observer.disconnect();
        requestAnimationFrame(() => setTimeout(() => { document.documentElement.dataset.drawnAt = performance.now(); }));
      }).observe(document, {attributes: true, subtree: true, attributeFilter: ['data-ready', 'data-history']});
    });
    await page.goto('file://' + path.resolve(pagePath), {waitUntil: 'load'});
    await page.waitForSelector('html[data-drawn-at]', {timeout: 120000});
    const interactive = await page.evaluate(() => Number(document.documentElement.dataset.drawnAt));
    await page.evaluate(() => window.gc());
    const {JSHeapUsedSize: heap, Nodes: nodes} = await page.metrics();
    // The filter's answer: from the typed word to the next frame drawn.
    const filter = await page.evaluate((typed) => new Promise((done) => {
      const input = document.getElementById('filter');
      const start = performance.now();
      input.value = typed;
      input.dispatchEvent(new Event('input'));
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
    }), word);
    return {interactive, heap, nodes, filter};
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

const samples = [];
for (let run = 0; run < Number(runsText); run++) samples.push(await measureOnce());
const pick = (key) => median(samples.map((s) => s[key]));
console.log(JSON.stringify({page: path.basename(pagePath), bytes: fs.statSync(pagePath).size,
  runs: samples.length, interactive_ms: Math.round(pick('interactive')),
  heap_mb: Math.round(pick('heap') / 1e5) / 10, elements: pick('nodes'), filter_ms: Math.round(pick('filter'))}));
