// Opens an HTML report of the runner in a system browser (Chromium or Firefox)
// and checks it
// against the JSON event stream written by the same run: every test appears
// once in the table (scrolled through, as only the rows in view are laid out)
// and once on the timeline (its canvas's marks, every failure in a failure's
// colour), the counts, the isolation and the run history and its label in force
// match, sorting, filtering and opening a failure work, an output past the
// page's bound is cut and says so,
// nothing from the run's text runs as code, and the page logs no error. Saves
// a screenshot of each page. A page with the run history shows each test's
// strip of outcomes, ending with this run's, and its durations' line, the
// tests flaky over time and each benchmark's verdict, as its data has them.
//
// Usage: node check_html_report.mjs BROWSER PAGE.html EVENTS.jsonl SCREENSHOT.png
//   [--measure]  (prints the file size and the time until the page is interactive)
//   [--history EXPECTED]  (the page has the run history: EXPECTED is JSON with
//     "strips", a test's outcome letters by name; "flaky", [name, label,
//     failed, runs] most flaky first; "compared", the benchmarks set against
//     a baseline)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';
import puppeteer from 'puppeteer-core';

const [browserPath, pagePath, eventsPath, screenshotPath] = process.argv.slice(2);
const firefox = /firefox/.test(path.basename(browserPath));
const browserName = firefox ? 'Firefox' : 'Chromium';
const measure = process.argv.includes('--measure');
const historyArgument = process.argv.indexOf('--history');
const expectedHistory = historyArgument > 0 ? JSON.parse(process.argv[historyArgument + 1]) : null;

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

  // The page's data, and the table as a person scrolling through it sees it:
  // every shown row once, in order (the table lays out only the rows in view).
  const data = await page.evaluate(() => JSON.parse(document.getElementById('run-data').textContent));
  const rowsAt = (scrollTops) => page.evaluate(async (tops) => {
    const scroller = document.getElementById('rows');
    const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
    const seen = new Map();
    let most = 0;
    for (let step = 0; ; step++) {
      scroller.scrollTop = tops ? tops[step] * scroller.scrollHeight : step * (scroller.clientHeight + 300);
      await frame();
      const rows = scroller.querySelectorAll('.row');
      most = Math.max(most, rows.length);
      for (const row of rows) {
        seen.set(Number(row.getAttribute('aria-rowindex')), {i: Number(row.dataset.i),
          name: row.querySelector('.name').textContent, outcome: row.children[1].textContent,
          reason: row.querySelector('.reason') ? row.querySelector('.reason').textContent : undefined,
          ownProcess: row.querySelector('.tag') !== null,
          strip: [...row.querySelectorAll('.history .strip i')].map((i) => i.className),
          spark: row.querySelector('.history svg polyline') !== null});
      }
      const last = tops ? step === tops.length - 1 : scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight;
      if (last) break;
    }
    scroller.scrollTop = 0;
    await frame();
    return {rows: [...seen.entries()].sort((a, b) => a[0] - b[0]), most: most, model: scroller.view.shown,
      height: scroller.scrollHeight, inView: scroller.clientHeight};
  }, scrollTops);
  // Every row seen at the scroll positions is the model's row at its place,
  // and the space is as tall as every shown row.
  const checkTable = (table) => {
    for (const [index, row] of table.rows) assert.equal(row.i, table.model[index - 2], `row ${index} as the model has it`);
    if (table.model.length) {
      assert.equal(table.height, Math.max(table.model.length * 30, table.inView), 'true scroll height');
    }
    assert.ok(table.most <= Math.ceil(table.inView / 30) + 26, `only the rows in view are laid out (${table.most})`);
  };
  // The whole table, scrolled through from top to bottom.
  const scrolledThrough = async () => {
    const table = await rowsAt(null);
    checkTable(table);
    assert.equal(table.rows.length, table.model.length, 'every shown row once');
    return table.rows.map(([, row]) => row);
  };
  // The table's model, with the rows at its top, middle and bottom as they show.
  const tableRows = async () => {
    const table = await rowsAt([0, 0.5, 1]);
    checkTable(table);
    return table.model.map((i) => ({i: i}));
  };

  // Every test once in the table and on the timeline.
  const rows = await scrolledThrough();
  assert.deepEqual(sorted(rows.map((r) => r.name)), sorted(finished.map((e) => visible(e.name))), 'table rows');
  const rowIndexes = rows.map((r) => r.i);
  // The marks on the timeline's canvas, each with the colours across its middle.
  const timelineMarks = () => page.$eval('#timeline canvas', (canvas) => {
    const scale = canvas.width / canvas.getBoundingClientRect().width;
    const pixels = canvas.getContext('2d');
    return canvas.marks.map((m) => {
      const line = pixels.getImageData(Math.floor(m.left * scale), Math.floor((m.top + m.height / 2) * scale),
        Math.max(1, Math.floor((m.right - m.left) * scale)), 1).data;
      const colours = [];
      for (let k = 0; k < line.length; k += 4) colours.push([line[k], line[k + 1], line[k + 2]].join());
      return {tests: m.tests, shown: m.shown, left: m.left, right: m.right, top: m.top, height: m.height,
        lane: m.lane, retried: m.retried, colours: colours};
    });
  });
  const timeline = await timelineMarks();
  const barIndexes = timeline.flatMap((m) => m.tests);
  assert.equal(barIndexes.length, finished.length, 'timeline bars');
  assert.deepEqual(sorted(barIndexes), sorted(rowIndexes), 'timeline bars name the table tests');
  // Every failure shows on the timeline in a failure's colour, whatever is drawn around it.
  const failureColours = await page.evaluate(() => ['failed', 'timeout'].map((name) => {
    const probe = document.createElement('canvas').getContext('2d');
    probe.fillStyle = getComputedStyle(document.documentElement).getPropertyValue('--' + name).trim();
    probe.fillRect(0, 0, 1, 1);
    return [...probe.getImageData(0, 0, 1, 1).data].slice(0, 3).join();
  }));
  const failureMarks = (marks) => marks.filter((m) => m.shown === 'failed' || m.shown === 'timeout');
  const checkFailuresDrawn = (marks) => {
    for (const mark of failureMarks(marks)) {
      assert.ok(mark.colours.some((c) => failureColours.includes(c)), `failure mark drawn (${mark.colours})`);
    }
  };
  checkFailuresDrawn(timeline);
  const failedIndexes = data.tests.flatMap((t, i) => (t.o === 'failed' || t.o === 'timeout' ? [i] : []));
  assert.deepEqual(sorted(failureMarks(timeline).flatMap((m) => m.tests)), sorted(failedIndexes),
    'failures marked as failures');

  // The counts and the summary line.
  const count = async (name) => page.$eval(`[data-count="${name}"] b`, (b) => Number(b.textContent));
  assert.equal(await count('ok'), end.passed);
  assert.equal(await count('failed'), end.failed);
  assert.equal(await count('ignored'), end.ignored);
  const line = await page.$eval('.summary-line', (l) => l.textContent);
  const expectedLine = `test result: ${end.event === 'ok' ? 'ok' : 'FAILED'}. ${end.passed} passed; ` +
    `${end.failed} failed; ${end.ignored} ignored; ${end.measured} measured; ${end.filtered_out} filtered out;`;
  assert.ok(line.startsWith(expectedLine), `${line} / ${expectedLine}`);

  // The isolation in force: per test where its attributes ask for a process of its own.
  const ownProcess = data.tests.filter((t) => t.p === 1).length;
  const isolation = await page.$$eval('.facts dt', (terms) =>
    terms.find((dt) => dt.textContent === 'isolation').nextElementSibling.textContent);
  assert.equal(isolation, data.facts.isolation ? 'a child process per test' : ownProcess ?
    `thread, ${ownProcess} ${ownProcess === 1 ? 'test in its own process' : 'tests in their own process'}` :
    'off (tests run in this process)');
  // The run history and its label, as the run read them, shown as text.
  const shownFacts = await page.$$eval('.facts dt', (terms) =>
    Object.fromEntries(terms.map((dt) => [dt.textContent, dt.nextElementSibling.textContent])));
  assert.equal(shownFacts['run history'], data.facts.history, 'run history shown');
  assert.equal(shownFacts['run label'], data.facts.label, 'run label shown');

  // Failures first, each outcome in the order the run took its tests up;
  // ignored tests show their reasons, and tests in a process of their own
  // (in a run of threads) say so.
  const rank = {failed: 0, timeout: 1, flaky: 2, ok: 3, bench: 4, ignored: 5};
  assert.ok(rows.every((r, n) => n === 0 || rank[rows[n - 1].outcome] < rank[r.outcome] ||
    (rows[n - 1].outcome === r.outcome && data.tests[rows[n - 1].i].r < data.tests[r.i].r)), 'outcome, then run order');
  for (const row of rows) {
    const reason = data.tests[row.i].o === 'ignored' ? data.tests[row.i].m : undefined;
    assert.equal(row.reason, reason === undefined ? undefined : visible(reason), 'ignored reason shown');
    assert.equal(row.ownProcess, !data.facts.isolation && data.tests[row.i].p === 1, 'own process shown');
  }
  // Sorted by name and by time both ways.
  await page.click('#tests [data-key="name"]');
  const byName = (await tableRows()).map((r) => data.tests[r.i].n);
  assert.deepEqual(byName, [...byName].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)), 'sorted by name');
  const times = async () => (await tableRows()).map((r) => {
    const t = data.tests[r.i];
    return t.t !== undefined ? t.t : t.e - t.s;
  });
  await page.click('#tests [data-key="time"]');
  const up = await times();
  assert.ok(up.every((t, i) => i === 0 || up[i - 1] <= t), 'time ascending');
  await page.click('#tests [data-key="time"]');
  const down = await times();
  assert.ok(down.every((t, i) => i === 0 || down[i - 1] >= t), 'time descending');
  assert.equal(await page.$eval('#tests [data-key="time"]', (header) => header.getAttribute('aria-sort')), 'descending');

  // Filtering by a name shows exactly the tests whose name, outcome, kind or
  // place holds it, and clearing shows all.
  const probe = finished[Math.floor(finished.length / 2)].name;
  const word = probe.slice(0, Math.min(probe.length, 12));
  await page.type('#filter', word);
  const typed = (await page.$eval('#filter', (input) => input.value)).toLowerCase().trim();
  const matching = data.tests.flatMap((t, i) => {
    const shown = t.o === 'ok' && t.a > 1 ? 'flaky' : t.o;
    const place = data.files[t.f] ? data.files[t.f] + ':' + t.l : '';
    return [t.n.toLowerCase(), shown, t.k, place.toLowerCase()].some((text) => text.includes(typed)) ? [i] : [];
  });
  const filtered = await tableRows();
  assert.ok(filtered.length >= 1, 'filtered rows');
  assert.deepEqual(sorted(filtered.map((r) => r.i)), sorted(matching), 'filter keeps the matching rows only');
  await page.$eval('#filter', (input) => { input.value = 'no test is named like this \u2603'; });
  await page.type('#filter', ' ');
  assert.equal((await tableRows()).length, 0);
  assert.equal(await page.$eval('#shown-count', (c) => c.textContent), `0 of ${finished.length}`);
  await page.$eval('#filter', (input) => { input.value = ''; input.dispatchEvent(new Event('input')); });
  assert.equal((await tableRows()).length, finished.length);

  // A failure with output opens from its row and shows what it printed, up
  // to the page's bound, naming what it cut.
  const kept = data.facts.kept[0];
  const failure = finished.find((e) => e.event === 'failed' && e.stdout && Buffer.byteLength(e.stdout) <= kept);
  if (failure) {
    const index = data.tests.findIndex((t) => t.n === failure.name);
    assert.equal(await page.$eval(`details.failure[data-i="${index}"]`, (d) => d.open), false, 'collapsed');
    await page.evaluate(async (i) => {
      const scroller = document.getElementById('rows');
      scroller.scrollTop = scroller.view.shown.indexOf(i) * 30;
      await new Promise((done) => requestAnimationFrame(() => done()));
    }, index);
    await page.click(`#rows .row[data-i="${index}"] > div`);
    const opened = await page.$eval(`details.failure[data-i="${index}"]`, (d) => ({open: d.open,
      text: d.querySelector('pre.output').textContent}));
    assert.equal(opened.open, true);
    assert.equal(opened.text, visible(failure.stdout));
  }
  assert.equal(await page.$$eval('details.failure', (d) => d.length), end.failed, 'one entry per failure');
  for (const loud of finished.filter((e) => e.event === 'failed' && Buffer.byteLength(e.stdout || '') > kept)) {
    const index = data.tests.findIndex((t) => t.n === loud.name);
    const shown = await page.$eval(`details.failure[data-i="${index}"]`, (d) => {
      d.open = true;
      d.dispatchEvent(new Event('toggle'));
      return {text: d.querySelector('pre.output').textContent, cut: d.querySelector('.cut').textContent};
    });
    const cut = Buffer.byteLength(loud.stdout) - Buffer.byteLength(shown.text);
    assert.ok(loud.stdout.startsWith(shown.text) && Buffer.byteLength(shown.text) <= kept, 'the head of the output');
    assert.equal(data.tests[index].oc, cut, 'the cut bytes counted');
    assert.ok(shown.cut.startsWith('\u2026 ') && shown.cut.includes('more, not kept in this page'), shown.cut);
  }

  // Pointing at the timeline names the test there: the widest mark, at its middle.
  const widest = timeline.reduce((a, b) => (b.right - b.left > a.right - a.left ? b : a));
  const point = await page.$eval('#timeline canvas', (canvas, mark) => {
    canvas.scrollIntoView({block: 'center'});
    const box = canvas.getBoundingClientRect();
    return {x: box.x + (mark.left + mark.right) / 2, y: box.y + mark.top + mark.height / 2};
  }, widest);
  await page.mouse.move(point.x, point.y);
  const tip = await page.$eval('#tip', (t) => ({hidden: t.hidden, text: t.textContent}));
  assert.equal(tip.hidden, false);
  assert.ok(widest.tests.some((i) => tip.text.startsWith(visible(data.tests[i].n) + '\n')), tip.text);

  // Nothing from the run's text ran or became markup.
  assert.equal(await page.evaluate(() => typeof window.pwned), 'undefined');
  assert.equal(await page.$$eval('img, iframe, object, embed, main script', (n) => n.length), 0);
  assert.equal(await page.$$eval('script', (n) => n.length), expectedHistory ? 4 : 2);

  if (expectedHistory) {
    assert.equal(await page.$eval('body', (b) => b.dataset.history), 'ready');
    const history = await page.evaluate(() => JSON.parse(document.getElementById('history-data').textContent));
    const letter = {ok: 'p', failed: 'f', timeout: 't', ignored: 'i', bench: 'm'};
    const shownAs = {p: 'o-ok', f: 'o-failed', t: 'o-timeout', i: 'o-ignored', m: 'o-bench'};
    // Every row's strip is its data, at most 20 runs, this run's outcome last; a line of its
    // durations when it has two.
    for (const row of rows) {
      const [letters, ...durations] = history.tests[row.i].split(' ');
      assert.ok(letters.length >= 1 && letters.length <= history.kept && durations.length === letters.length);
      assert.equal(letters[letters.length - 1], letter[data.tests[row.i].o], 'this run last in the strip');
      assert.deepEqual(row.strip, [...letters].map((l) => shownAs[l]), `strip of ${row.name}`);
      assert.equal(row.spark, durations.filter((d) => d !== '-').length >= 2, `durations' line of ${row.name}`);
    }
    for (const [name, letters] of Object.entries(expectedHistory.strips || {})) {
      const row = rows.find((r) => r.name === name);
      assert.ok(row, name);
      assert.deepEqual(row.strip, [...letters].map((l) => shownAs[l]), `strip of ${name}`);
    }
    // The flaky list as expected, most flaky first.
    const flakyItems = await page.$$eval('#flaky-history li', (items) => items.map((li) => ({
      empty: li.classList.contains('empty'), name: li.querySelector('.mono')?.textContent,
      text: li.querySelector('.time')?.textContent})));
    assert.equal(history.flaky_count, expectedHistory.flaky.length);
    assert.deepEqual(flakyItems.filter((item) => !item.empty).map((item) => item.name),
      expectedHistory.flaky.map(([name]) => visible(name)), 'flaky over time');
    expectedHistory.flaky.forEach(([, label, failed, runs], k) => {
      assert.equal(flakyItems[k].text, `failed ${failed} of ${runs} runs labelled \u201c${visible(label)}\u201d ` +
        `(${Math.round(100 * failed / runs)} %)`);
    });
    if (!expectedHistory.flaky.length) assert.ok(flakyItems.length === 1 && flakyItems[0].empty, 'no flaky test');
    // Each benchmark's verdict by the U test, with the ratio of the medians.
    const verdicts = await page.$$eval('#bench-verdicts tr[data-i]', (trs) => trs.map((tr) =>
      [...tr.children].map((td) => td.textContent)));
    assert.equal(verdicts.length, (history.bench || []).length, 'a verdict per benchmark');
    for (const name of expectedHistory.compared || []) {
      const b = history.bench.find((entry) => entry.n === name);
      const shown = verdicts.find((cells) => cells[0] === name);
      assert.ok(b && shown && b.base !== undefined, `${name} compared`);
      assert.ok(['faster', 'slower', 'no change'].includes(b.v), b.v);
      assert.equal(b.v, b.p < 0.05 ? (b.now < b.base ? 'faster' : 'slower') : 'no change', `${name} verdict`);
      assert.ok(Math.abs(b.ratio - b.now / b.base) < 1e-9, `${name} ratio`);
      assert.equal(shown[3], b.ratio.toFixed(2) + '\u00d7');
      assert.equal(shown[4], b.v);
    }
  }

  await page.click('#tests [data-key="outcome"]');
  await page.mouse.move(0, 0);
  // A very long page is taken as far as the browser can capture it.
  const height = await page.evaluate(() => document.documentElement.scrollHeight);
  await page.screenshot({path: screenshotPath, fullPage: height < 16000});
  assert.deepEqual(problems, [], 'the page logged errors');

  // Short retried failures one pixel apart in one lane, as a loaded machine can place them: each
  // mark's last pixel is under the next one's hatch. The page again with those times, where
  // each failure still shows its colour.
  const retried = data.tests.filter((t) => t.o === 'failed' && t.a > 1);
  if (retried.length > 1) {
    // The plot's width in pixels, as the page lays it out: the canvas less the lane labels.
    const plot = (await page.$eval('#timeline canvas', (c) => c.getBoundingClientRect().width)) - 84;
    // The run's end stays where it was, and with it the scale.
    const end = Math.max(data.summary.wall, ...data.tests.map((t) => t.e));
    data.summary.wall = end;
    const pixel = end / plot;
    retried.forEach((t, k) => {
      t.w = 0;
      t.s = Math.round((10.3 + k) * pixel);
      t.e = Math.round(t.s + pixel / 2);
    });
    data.tests.sort((a, b) => a.w - b.w || a.s - b.s);
    const html = fs.readFileSync(pagePath, 'utf8');
    const open = '<script type="application/json" id="run-data">';
    const at = html.indexOf(open) + open.length;
    const packed = path.join(profile, 'packed.html');
    fs.writeFileSync(packed, html.slice(0, at) + JSON.stringify(data).replace(/</g, '\\u003c') +
      html.slice(html.indexOf('</script>', at)));
    await page.goto('file://' + packed, {waitUntil: 'load'});
    await page.waitForSelector('body[data-ready="true"]', {timeout: 10000});
    const packedMarks = (await timelineMarks()).filter((m) => m.shown === 'failed' && m.retried);
    const lefts = packedMarks.map((m) => m.left).sort((a, b) => a - b);
    assert.deepEqual(lefts, retried.map((t, k) => lefts[0] + k), 'packed failures one pixel apart');
    checkFailuresDrawn(packedMarks);
  }
  console.log(`${path.basename(pagePath)}: ${finished.length} tests checked in ${browserName}; screenshot ${screenshotPath}`);
} finally {
  await browser.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
