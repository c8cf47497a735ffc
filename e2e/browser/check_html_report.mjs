// Opens an HTML report of the runner in a system browser (Chromium or Firefox)
// and checks it
// against the JSON event stream written by the same run: every test appears
// once in the table and once on the timeline, the counts match, sorting,
// filtering and opening a failure work, nothing from the run's text runs as
// code, and the page logs no error. Saves a screenshot of each page.
//
// Usage: node check_html_report.mjs BROWSER PAGE.html EVENTS.jsonl SCREENSHOT.png
//   [--measure]  (prints the file size and the time until the page is interactive)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';
import puppeteer from 'puppeteer-core';

const [browserPath, pagePath, eventsPath, screenshotPath] = process.argv.slice(2);
const firefox = /firefox/.test(path.basename(browserPath));
const browserName = firefox ? 'Firefox' : 'Chromium';
const measure = process.argv.includes('--measure');

// What the stream says: every test and benchmark once, and the closing counts.
const events = fs.readFileSync(eventsPath, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
const finished = events.filter((e) => (e.type === 'test' && ['ok', 'failed', 'ignored'].includes(e.event)) ||
  e.type === 'bench');
const end = events[events.length - 1];
assert.equal(end.type, 'suite');

// The page shows control characters as their pictures.
const visible = (text) => text.replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, (c) =>
  c === '\u007f' ? '\u2421' : String.fromCharCode(0x2400 + c.charCodeAt(0)));
const sorted = (list) => [...list].sort();

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'html-report-profile-'));
const browser = await puppeteer.launch(firefox ?
  {browser: 'firefox', executablePath: browserPath, headless: true, userDataDir: profile} :
  {executablePath: browserPath, headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${profile}`]});
try {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 900});
  const problems = [];
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  page.on('pageerror', (error) => problems.push(String(error)));
  // The file stands alone: any request beyond the file itself is a fault.
  // (Firefox loads a built-in font from a data: address for its own use.)
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (/^(file|data):/.test(request.url())) return request.continue();
    problems.push('request to ' + request.url());
    return request.abort();
  });

  const started = Date.now();
  await page.goto('file://' + path.resolve(pagePath), {waitUntil: 'load'});
  await page.waitForSelector('body[data-ready="true"]', {timeout: 10000});
  const interactiveMs = await page.evaluate(() => performance.now());
  const wallMs = Date.now() - started;
  if (measure) {
    console.log(JSON.stringify({browser: browserName, page: pagePath, bytes: fs.statSync(pagePath).size,
      tests: finished.length, interactive_ms: Math.round(interactiveMs), load_wall_ms: wallMs}));
  }

  // Every test once in the table and on the timeline.
  const rowNames = await page.$$eval('#rows .row', (rows) => rows.map((r) => r.children[0].textContent));
  assert.deepEqual(sorted(rowNames), sorted(finished.map((e) => visible(e.name))), 'table rows');
  const barIndexes = await page.$$eval('#timeline rect.bar', (bars) => bars.map((b) => Number(b.dataset.i)));
  const rowIndexes = await page.$$eval('#rows .row', (rows) => rows.map((r) => Number(r.dataset.i)));
  assert.equal(barIndexes.length, finished.length, 'timeline bars');
  assert.deepEqual(sorted(barIndexes), sorted(rowIndexes), 'timeline bars name the table tests');

  // The counts and the summary line.
  const count = async (name) => page.$eval(`[data-count="${name}"] b`, (b) => Number(b.textContent));
  assert.equal(await count('ok'), end.passed);
  assert.equal(await count('failed'), end.failed);
  assert.equal(await count('ignored'), end.ignored);
  const line = await page.$eval('.summary-line', (l) => l.textContent);
  const expectedLine = `test result: ${end.event === 'ok' ? 'ok' : 'FAILED'}. ${end.passed} passed; ` +
    `${end.failed} failed; ${end.ignored} ignored; ${end.measured} measured; ${end.filtered_out} filtered out;`;
  assert.ok(line.startsWith(expectedLine), `${line} / ${expectedLine}`);

  // Failures first; then sorted by name and by time both ways.
  const outcomes = await page.$$eval('#rows .row', (rows) => rows.map((r) => r.children[1].textContent));
  const failing = outcomes.filter((o) => o === 'failed' || o === 'timeout').length;
  assert.ok(outcomes.slice(0, failing).every((o) => o === 'failed' || o === 'timeout'), 'failures first');
  const rawNames = () => page.evaluate(() => {
    const data = JSON.parse(document.getElementById('run-data').textContent);
    return [...document.querySelectorAll('#rows .row')].map((r) => data.tests[r.dataset.i].n);
  });
  await page.click('#tests [data-key="name"]');
  const byName = await rawNames();
  assert.deepEqual(byName, [...byName].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)), 'sorted by name');
  const times = () => page.evaluate(() => {
    const data = JSON.parse(document.getElementById('run-data').textContent);
    return [...document.querySelectorAll('#rows .row')].map((r) => {
      const t = data.tests[r.dataset.i];
      return t.t !== undefined ? t.t : t.e - t.s;
    });
  });
  await page.click('#tests [data-key="time"]');
  const up = await times();
  assert.ok(up.every((t, i) => i === 0 || up[i - 1] <= t), 'time ascending');
  await page.click('#tests [data-key="time"]');
  const down = await times();
  assert.ok(down.every((t, i) => i === 0 || down[i - 1] >= t), 'time descending');
  assert.equal(await page.$eval('#tests [data-key="time"]', (header) => header.getAttribute('aria-sort')), 'descending');

  // Filtering by a name shows the tests whose text holds it, and clearing shows all.
  const probe = finished[Math.floor(finished.length / 2)].name;
  const word = probe.slice(0, Math.min(probe.length, 12));
  await page.type('#filter', word);
  const shownRows = await page.$$eval('#rows .row:not([hidden])', (rows) => rows.map((r) => r.searchText));
  assert.ok(shownRows.length >= 1 && shownRows.length <= finished.length, 'filtered rows');
  assert.ok(shownRows.every((text) => text.includes(word.toLowerCase().trim())), 'filter keeps matching rows only');
  await page.$eval('#filter', (input) => { input.value = 'no test is named like this \u2603'; });
  await page.type('#filter', ' ');
  assert.equal(await page.$$eval('#rows .row:not([hidden])', (rows) => rows.length), 0);
  await page.$eval('#filter', (input) => { input.value = ''; input.dispatchEvent(new Event('input')); });
  assert.equal(await page.$$eval('#rows .row:not([hidden])', (rows) => rows.length), finished.length);

  // A failure with output opens from its row and shows what it printed.
  const failure = finished.find((e) => e.event === 'failed' && e.stdout);
  if (failure) {
    const index = await page.evaluate((name) => {
      const data = JSON.parse(document.getElementById('run-data').textContent);
      return data.tests.findIndex((t) => t.n === name);
    }, failure.name);
    assert.equal(await page.$eval(`details.failure[data-i="${index}"]`, (d) => d.open), false, 'collapsed');
    await page.click(`#rows .row[data-i="${index}"] > div`);
    const opened = await page.$eval(`details.failure[data-i="${index}"]`, (d) => ({open: d.open,
      text: d.querySelector('pre.output').textContent}));
    assert.equal(opened.open, true);
    assert.equal(opened.text, visible(failure.stdout));
  }
  assert.equal(await page.$$eval('details.failure', (d) => d.length), end.failed, 'one entry per failure');

  // Pointing at a bar names its test: the widest bar, at its middle.
  const point = await page.$$eval('#timeline rect.bar', (bars) => {
    const widest = bars.reduce((a, b) => (b.getBBox().width > a.getBBox().width ? b : a));
    widest.scrollIntoView({block: 'center'});
    const box = widest.getBoundingClientRect();
    return {x: box.x + box.width / 2, y: box.y + box.height / 2};
  });
  await page.mouse.move(point.x, point.y);
  const tip = await page.$eval('#tip', (t) => ({hidden: t.hidden, text: t.textContent}));
  const barName = await page.evaluate(({x, y}) => {
    const data = JSON.parse(document.getElementById('run-data').textContent);
    return data.tests[document.elementFromPoint(x, y).dataset.i].n;
  }, point);
  assert.equal(tip.hidden, false);
  assert.ok(tip.text.startsWith(visible(barName) + '\n'), tip.text);

  // Nothing from the run's text ran or became markup.
  assert.equal(await page.evaluate(() => typeof window.pwned), 'undefined');
  assert.equal(await page.$$eval('img, iframe, object, embed, main script', (n) => n.length), 0);
  assert.equal(await page.$$eval('script', (n) => n.length), 2);

  await page.click('#tests [data-key="outcome"]');
  await page.mouse.move(0, 0);
  // A very long page is taken as far as the browser can capture it.
  const height = await page.evaluate(() => document.documentElement.scrollHeight);
  await page.screenshot({path: screenshotPath, fullPage: height < 16000});
  assert.deepEqual(problems, [], 'the page logged errors');
  console.log(`${path.basename(pagePath)}: ${finished.length} tests checked in ${browserName}; screenshot ${screenshotPath}`);
} finally {
  await browser.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
