/*
 * Holds the script that draws the report in the browser, and joins it from three pieces so that
 * the middle one, the helpers, can also be given out alone. On load the script parses the run
 * data, works out what each test shows and how long it took, and then draws the summary, table,
 * failures, timeline, short lists and benchmarks. The parts refer to a test by its index in the
 * data, and clicks in the table and timeline find a failure's entry through a map that
 * drawFailures fills. The page admits the script by digest, so callers have to embed the returned
 * text unchanged.
 */
#include "runner/reports/formatters/html_assets.h"

namespace runner {

namespace {

// What both of the page's scripts use: text shown visibly, elements, times.
constexpr std::string_view kHelpers =
    R"JS(// Control characters other than tab and line feed show as their pictures, so
// that NUL, ESC and the like are visible rather than silently dropped.
function visible(text) {
  return String(text).replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, (c) =>
    c === '\u007f' ? '\u2421' : String.fromCharCode(0x2400 + c.charCodeAt(0)));
}
function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = visible(text);
  return node;
}
function svgElement(tag, attributes) {
  const node = document.createElementNS(SVG_NS, tag);
  for (const name in attributes) node.setAttribute(name, attributes[name]);
  return node;
}
function duration(us) {
  if (us < 1000) return us + ' \u00b5s';
  if (us < 1e6) return (us / 1000).toFixed(us < 1e4 ? 2 : 1) + ' ms';
  return (us / 1e6).toFixed(us < 1e7 ? 2 : 1) + ' s';
}
function nanoseconds(ns) {
  if (ns < 1e3) return ns.toFixed(ns < 10 ? 2 : 0) + ' ns';
  if (ns < 1e6) return (ns / 1e3).toFixed(2) + ' \u00b5s';
  if (ns < 1e9) return (ns / 1e6).toFixed(2) + ' ms';
  return (ns / 1e9).toFixed(2) + ' s';
}
)JS";

// Opens a function that only the last line of kAfterHelpers closes, so neither piece is valid
// script alone, and nothing declared here becomes global. SVG_NS is read by svgElement in
// kHelpers, so another script that takes the helpers needs its own SVG_NS to call it. Rows are
// placed at multiples of ROW_HEIGHT, which therefore has to equal their height in the stylesheet.
// Scrolled to 3000 pixels in a table 600 high, rows 100 to 119 are in view, and with 12 either
// side rows 88 to 131 are in the document.
constexpr std::string_view kBeforeHelpers = R"JS(
(function () {
'use strict';
const run = JSON.parse(document.getElementById('run-data').textContent);
const facts = run.facts, summary = run.summary, files = run.files, tests = run.tests;
const SVG_NS = 'http://www.w3.org/2000/svg';
const byId = (id) => document.getElementById(id);
// The table lays out only the rows on screen and this many either side.
const ROW_HEIGHT = 30, ROWS_AROUND = 12;

)JS";

// RANK sets the table's outcome order, what is painted on top in the timeline and what needsNotice
// keeps visible. The table collects tests outcome by outcome from RANK, so a new outcome missing
// there would vanish from that sorting; it also needs its colour variable and o- class in the
// stylesheet. Sizes are set through style properties because the policy blocks style attributes. A
// retried bar is hatched for its earlier attempts: with 3 attempts and 30 pixels, the first 20.
// The text may hold neither a closing script tag, which would end its element, nor the raw
// string's own end mark.
constexpr std::string_view kAfterHelpers = R"JS(function size(bytes, unit, names) {
  let k = 0;
  while (bytes >= unit && k < names.length - 1) { bytes /= unit; k++; }
  return (k ? bytes.toFixed(1).replace(/\.0$/, '') : bytes) + ' ' + names[k];
}
const decimalSize = (bytes) => size(bytes, 1000, ['bytes', 'kB', 'MB', 'GB']);
const binarySize = (bytes) => size(bytes, 1024, ['bytes', 'KiB', 'MiB', 'GiB']);

// What each test shows: its outcome word (a test that passed on a rerun is
// flaky), its time and its place in the source.
const RANK = {failed: 0, timeout: 1, flaky: 2, ok: 3, bench: 4, ignored: 5};
// Outcomes no number of other tests may hide on the timeline.
const needsNotice = (shown) => RANK[shown] <= RANK.flaky;
for (let i = 0; i < tests.length; i++) {
  const t = tests[i];
  t.i = i;
  t.shown = t.o === 'ok' && t.a > 1 ? 'flaky' : t.o;
  t.time = t.t !== undefined ? t.t : t.e - t.s;
}
const attempts = (t) => t.a || 1;
const place = (t) => (files[t.f] ? files[t.f] + ':' + t.l : '');
const ownProcess = (t) => facts.isolation || t.p === 1;
const failures = tests.filter((t) => t.o === 'failed' || t.o === 'timeout');
const flaky = tests.filter((t) => t.shown === 'flaky');
const ownProcessCount = tests.reduce((n, t) => n + (t.p === 1 ? 1 : 0), 0);

function drawSummary() {
  const passed = summary.failed === 0;
  const header = byId('summary');
  header.textContent = '';
  document.title = (passed ? 'ok' : 'FAILED') + ' \u00b7 test run';
  const top = element('div', 'verdict');
  top.append(element('span', 'badge ' + (passed ? 'ok' : 'failed'), passed ? 'ok' : 'FAILED'));
  top.append(element('h1', '', 'Test run'));
  header.append(top);
  const line = 'test result: ' + (passed ? 'ok' : 'FAILED') + '. ' + summary.passed + ' passed; ' +
    summary.failed + ' failed; ' + summary.ignored + ' ignored; ' + summary.measured + ' measured; ' +
    summary.filtered_out + ' filtered out; finished in ' + (summary.wall / 1e6).toFixed(2) + 's';
  header.append(element('div', 'summary-line', line));
  const counts = element('div', 'counts');
  const count = (cls, n, label) => {
    const box = element('div', 'count ' + cls);
    box.append(element('b', '', n), element('span', '', label));
    box.dataset.count = cls;
    counts.append(box);
  };
  count('ok', summary.passed, 'passed');
  count('failed', summary.failed, 'failed');
  count('ignored', summary.ignored, 'ignored');
  if (summary.measured) count('bench', summary.measured, 'measured');
  if (flaky.length) count('flaky', flaky.length, 'flaky');
  count('', duration(summary.wall), 'wall time');
  header.append(counts);
  // The share of each outcome at a glance.
  const total = summary.passed + summary.failed + summary.ignored + summary.measured;
  if (total) {
    const shares = element('div', 'shares');
    for (const [cls, n] of [['ok', summary.passed - flaky.length], ['flaky', flaky.length],
      ['failed', summary.failed], ['ignored', summary.ignored], ['bench', summary.measured]]) {
      if (n <= 0) continue;
      const part = element('span', 'o-' + cls);
      part.style.width = (100 * n / total) + '%';
      shares.append(part);
    }
    header.append(shares);
  }
  const list = element('dl', 'facts');
  const fact = (name, value) => list.append(element('dt', '', name), element('dd', 'mono', value));
  fact('command', facts.command.join(' '));
  fact('started', facts.started.replace('T', ' ').replace('Z', ' UTC'));
  fact('threads', facts.threads);
  if (facts.workers) fact('workers', 'a pool, one long-lived worker per thread');
  if (facts.seed !== undefined) fact('shuffle seed', facts.seed);
  if (facts.shard) fact('shard', facts.shard);
  if (facts.shard_by) fact('shards split by', 'recorded test times');
  fact('isolation', facts.isolation ? 'a child process per test' : ownProcessCount ?
    'thread, ' + ownProcessCount + (ownProcessCount === 1 ? ' test in its own process' :
      ' tests in their own process') : 'off (tests run in this process)');
  fact('time limit', facts.timeout ? facts.timeout + ' s per test' : 'none');
  if (facts.retries) fact('retries', facts.retries);
  const plural = (n, word) => n + ' ' + word + (n === 1 ? '' : 's');
  if (facts.max_fail) fact('stop after', plural(facts.max_fail, 'failure'));
  if (facts.order) fact('order', (facts.order === 'failed-first' ? 'those that failed' : 'the slowest') +
    ' in their latest recorded run first');
  if (facts.only) fact('only', 'tests that failed in their latest recorded run');
  if (facts.repeat) fact('repeat', facts.repeat === 'until-fail' ? 'until a round fails' :
    plural(facts.repeat, 'round'));
  if (facts.history !== undefined) fact('run history', facts.history);
  if (facts.label !== undefined) fact('run label', facts.label);
  if (facts.thresholds) {
    fact('report time', Object.keys(facts.thresholds).map((k) =>
      k + ' ' + duration(facts.thresholds[k][0]) + ' / ' + duration(facts.thresholds[k][1])).join(', ') +
      ' (warn / critical)');
  }
  header.append(list);
}

// What pointing at a test tells: its name first, on a line of its own.
function testTip(t) {
  return visible(t.n) + '\n' + t.shown + ' \u00b7 ' + duration(t.time) +
    (attempts(t) > 1 ? ' \u00b7 ' + attempts(t) + ' attempts' : '') + ' \u00b7 started at ' + duration(t.s) +
    (ownProcess(t) ? ' \u00b7 in its own process' : '') + (t.o === 'ignored' && t.m ? '\n' + visible(t.m) : '');
}

// The timeline is drawn on a canvas. Bars narrower than a pixel are merged
// with their neighbours of the same outcome into marks; failures, timeouts
// and flaky tests are drawn last and at least two pixels wide, so that no
// number of passing tests hides one. The canvas keeps its marks (`marks`),
// each naming its tests, for pointing.
function drawTimeline() {
  const host = byId('timeline');
  const legend = byId('timeline-legend');
  const key = (cls, label) => {
    const item = element('span');
    item.append(element('i', cls), document.createTextNode(label));
    legend.append(item);
  };
  key('o-ok', 'passed'); key('o-failed', 'failed'); key('o-timeout', 'timed out'); key('o-flaky', 'flaky');
  key('o-ignored', 'ignored'); key('rerun', 'earlier attempts');
  if (facts.bench) key('o-bench', 'benchmark');
  if (facts.thresholds) { key('warn', 'reached warn time'); key('crit', 'reached critical time'); }
  const lanes = tests.reduce((n, t) => Math.max(n, t.w + 1), 1);
  const end = Math.max(summary.wall, tests.reduce((m, t) => Math.max(m, t.e), 0), 1);
  // Lanes get thinner when there are many, so that the canvas stays within what browsers draw.
  const laneHeight = Math.max(3, Math.min(22, Math.floor(24000 / lanes)));
  const labelWidth = 74, axisHeight = 22, pad = Math.min(4, Math.floor(laneHeight / 5));
  const width = Math.max(640, host.clientWidth || 1000);
  const height = lanes * laneHeight + axisHeight;
  const plot = width - labelWidth - 10;
  const x = (us) => labelWidth + (us / end) * plot;
  const scale = window.devicePixelRatio || 1;
  const canvas = element('canvas');
  canvas.width = Math.round(width * scale);
  canvas.height = Math.round(height * scale);
  canvas.style.width = width + 'px';
  canvas.style.height = height + 'px';
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', 'Timeline of test attempts per worker');
  const draw = canvas.getContext('2d');
  draw.scale(scale, scale);
  const style = getComputedStyle(document.documentElement);
  const colour = (name) => style.getPropertyValue('--' + name).trim();
  draw.font = '11px system-ui, sans-serif';
  draw.textBaseline = 'middle';
  for (let lane = 0; lane < lanes; lane++) {
    draw.fillStyle = '#f7f8fb';
    draw.fillRect(labelWidth, lane * laneHeight + pad / 2, plot, laneHeight - pad);
    if (laneHeight >= 14) {
      draw.fillStyle = colour('muted');
      draw.fillText((facts.isolation ? 'child ' : 'worker ') + (lane + 1), 4, lane * laneHeight + laneHeight / 2);
    }
  }
  draw.strokeStyle = colour('line');
  for (let k = 0; k <= 5; k++) {
    const at = Math.round(x(end * k / 5)) + 0.5;
    draw.beginPath();
    draw.moveTo(at, 0);
    draw.lineTo(at, lanes * laneHeight);
    draw.stroke();
    draw.fillStyle = colour('muted');
    draw.textAlign = k === 0 ? 'start' : k === 5 ? 'end' : 'center';
    draw.fillText(duration(Math.round(end * k / 5)), at, lanes * laneHeight + axisHeight / 2 + 2);
  }
  // Marks in whole pixels, per lane, in the order of their tests' starts:
  // the order of the data, as a lane runs one test at a time.
  const marks = [];
  const lastInLane = [];
  for (const t of tests) {
    const left = Math.floor(x(t.s));
    const right = Math.max(Math.ceil(x(t.e)), left + (needsNotice(t.shown) ? 2 : 1));
    const last = lastInLane[t.w];
    if (last && last.shown === t.shown && left <= last.right && attempts(t) === 1 && !last.retried) {
      last.right = Math.max(last.right, right);
      last.tests.push(t.i);
      continue;
    }
    const mark = {lane: t.w, left: left, right: right, shown: t.shown, tests: [t.i], retried: attempts(t) > 1};
    marks.push(mark);
    lastInLane[t.w] = mark;
  }
  // The worst outcomes are drawn last, so that they stay on top.
  marks.sort((a, b) => RANK[b.shown] - RANK[a.shown]);
  const barHeight = laneHeight - 2 * pad;
  let hatch = null;
  if (marks.some((m) => m.retried)) {
    const tile = element('canvas');
    tile.width = tile.height = 6;
    const tileDraw = tile.getContext('2d');
    tileDraw.fillStyle = colour('failed');
    tileDraw.fillRect(0, 0, 6, 6);
    tileDraw.strokeStyle = 'rgba(255,255,255,.8)';
    tileDraw.lineWidth = 2;
    tileDraw.beginPath();
    tileDraw.moveTo(-1, 7); tileDraw.lineTo(7, -1);
    tileDraw.stroke();
    hatch = draw.createPattern(tile, 'repeat');
  }
  // The attempts share a retried test's bar: the earlier, failed ones are hatched.
  const hatchWidth = (mark) => {
    if (!mark.retried) return 0;
    const n = attempts(tests[mark.tests[0]]);
    return Math.floor((mark.right - mark.left) * (n - 1) / n);
  };
  const drawMark = (mark) => {
    mark.top = mark.lane * laneHeight + pad;
    mark.height = barHeight;
    draw.fillStyle = colour(mark.shown);
    draw.fillRect(mark.left, mark.top, mark.right - mark.left, barHeight);
    if (mark.retried) {
      draw.fillStyle = hatch;
      draw.fillRect(mark.left, mark.top, hatchWidth(mark), barHeight);
    }
  };
  const drawLastAttempt = (mark) => {
    const left = mark.left + hatchWidth(mark);
    draw.fillStyle = colour(mark.shown);
    draw.fillRect(left, mark.top, mark.right - left, barHeight);
  };
  marks.filter((mark) => !needsNotice(mark.shown)).forEach(drawMark);
  if (facts.thresholds) {
    // A frame around each test that reached a report time, outside its bar
    // and under the failures' marks.
    draw.lineWidth = 2;
    for (const t of tests) {
      const limits = facts.thresholds[t.k];
      if (!limits || t.time < limits[0]) continue;
      draw.strokeStyle = colour(t.time >= limits[1] ? 'crit' : 'warn');
      const left = Math.floor(x(t.s)), right = Math.max(Math.ceil(x(t.e)), left + 1);
      draw.strokeRect(left - 1, t.w * laneHeight + pad - 1, right - left + 2, barHeight + 2);
    }
  }
  const noticed = marks.filter((mark) => needsNotice(mark.shown));
  noticed.forEach(drawMark);
  // A short test's mark may share its last pixel with the next mark in its lane, whose hatch
  // would cover it: the last attempts are drawn again over every hatch, so that each of these
  // marks keeps its own colour.
  noticed.forEach(drawLastAttempt);
  canvas.marks = marks;
  host.append(canvas);

  // The test under the pointer: the topmost mark there, and in it the test
  // nearest the pointer.
  const pointed = (event) => {
    const box = canvas.getBoundingClientRect();
    const px = event.clientX - box.left, py = event.clientY - box.top;
    const lane = Math.floor(py / laneHeight);
    if (px < labelWidth || lane >= lanes || py - lane * laneHeight < pad ||
      py - lane * laneHeight > laneHeight - pad) return null;
    for (let k = marks.length - 1; k >= 0; k--) {
      const mark = marks[k];
      if (mark.lane !== lane || px < mark.left || px > mark.right) continue;
      let best = tests[mark.tests[0]], distance = Infinity;
      for (const i of mark.tests) {
        const t = tests[i];
        const d = px < x(t.s) ? x(t.s) - px : px > x(t.e) ? px - x(t.e) : 0;
        if (d < distance) { best = t; distance = d; }
      }
      return {test: best, mark: mark};
    }
    return null;
  };
  const tip = byId('tip');
  canvas.addEventListener('mousemove', (event) => {
    const found = pointed(event);
    canvas.style.cursor = found && failureBox(found.test) ? 'pointer' : '';
    if (!found) { tip.hidden = true; return; }
    const others = found.mark.tests.length - 1;
    tip.textContent = testTip(found.test) + (others ? '\n(with ' + others + ' other ' +
      (others === 1 ? 'test' : 'tests') + ' in this mark)' : '');
    tip.hidden = false;
    tip.style.left = Math.min(event.clientX + 14, window.innerWidth - tip.offsetWidth - 8) + 'px';
    tip.style.top = (event.clientY + 16) + 'px';
  });
  canvas.addEventListener('mouseleave', () => { tip.hidden = true; });
  canvas.addEventListener('click', (event) => {
    const found = pointed(event);
    if (found) openFailure(found.test);
  });
}

// A failure's entry; its body is made when it is first opened (or printed).
const failureBoxes = new Map();
const failureBox = (t) => failureBoxes.get(t.i);
function outputBlock(body, text, cut) {
  if (text) body.append(element('pre', 'output', text));
  if (cut) {
    body.append(element('div', 'cut', '\u2026 ' + decimalSize(cut) + ' more, not kept in this page (it keeps ' +
      binarySize(facts.kept[0]) + ' of each output and ' + binarySize(facts.kept[1]) +
      ' in all); the console report and the JSON stream show it whole'));
  }
}
function fillFailure(box, t) {
  if (box.filled) return;
  box.filled = true;
  const body = element('div', 'body');
  body.append(element('div', 'label', place(t) + (ownProcess(t) ? ' \u00b7 in its own process' : '')));
  if (t.o === 'timeout' && !t.m) body.append(element('pre', 'message', 'time limit exceeded'));
  if (t.m) body.append(element('pre', 'message', t.m));
  body.append(element('div', 'label', t.out || t.oc ? 'output' : 'no output'));
  outputBlock(body, t.out, t.oc);
  for (const [n, attempt] of (t.ef || []).entries()) {
    body.append(element('div', 'label', 'attempt ' + (n + 1) + ': ' + attempt.o));
    if (attempt.m) body.append(element('pre', 'message', attempt.m));
    outputBlock(body, attempt.out, attempt.oc);
  }
  box.append(body);
}
function failureDetails(t) {
  const box = element('details', 'failure' + (t.o === 'timeout' ? ' timeout' : ''));
  box.dataset.i = t.i;
  const head = element('summary');
  head.append(element('span', 'mono', t.n), element('span', 'time',
    (t.o === 'timeout' ? 'time limit exceeded' : 'failed') + ' \u00b7 ' + duration(t.time)));
  box.append(head);
  box.addEventListener('toggle', () => fillFailure(box, t));
  failureBoxes.set(t.i, box);
  return box;
}
function openFailure(t) {
  const box = failureBox(t);
  if (!box) return;
  fillFailure(box, t);
  box.open = true;
  box.scrollIntoView({block: 'center'});
}

function drawFailures() {
  const host = byId('failures');
  if (!failures.length) { host.append(element('p', 'empty', 'No test failed.')); return; }
  const list = document.createDocumentFragment();
  for (const t of failures) list.append(failureDetails(t));
  host.append(list);
}

function drawShortLists() {
  // The ten slowest in one pass: a sort of every test costs more than the page's drawing.
  const slow = [];
  for (const t of tests) {
    if (t.o === 'bench' || t.o === 'ignored' || (slow.length === 10 && slow[9].time >= t.time)) continue;
    let at = Math.min(slow.length, 9);
    while (at > 0 && slow[at - 1].time < t.time) at--;
    slow.splice(at, slow.length === 10 ? 1 : 0, t);
  }
  const slowList = byId('slowest');
  const longest = slow.length ? Math.max(slow[0].time, 1) : 1;
  for (const t of slow) {
    const item = element('li');
    item.append(element('span', 'mono', t.n), element('span', 'time', duration(t.time)));
    const meter = element('span', 'meter');
    meter.style.width = Math.max(1, 100 * t.time / longest) + '%';
    item.append(meter);
    slowList.append(item);
  }
  if (!slow.length) slowList.append(element('li', 'empty', 'No test ran.'));
  const flakyList = byId('flaky');
  for (const t of flaky) {
    const item = element('li');
    item.append(element('span', 'mono', t.n), element('span', 'time', 'passed on attempt ' + attempts(t)));
    flakyList.append(item);
  }
  if (!flaky.length) flakyList.append(element('li', 'empty', 'No test needed a rerun to pass.'));
}

function drawBenchmarks() {
  const marks = tests.filter((t) => t.o === 'bench');
  if (!marks.length) return;
  byId('bench-card').hidden = false;
  const host = byId('bench');
  const grid = element('div', 'bench-grid');
  host.append(grid);
  const rowHeight = 34, labelWidth = 200, width = 540;
  const plot = width - labelWidth - 130;
  // Each benchmark's samples on its own scale: a dot per sample over the
  // middle half of them (a box), the median marked.
  const spread = element('div');
  spread.append(element('div', 'label', 'samples per benchmark: each sample, the middle half (box) and the median'));
  const spreadChart = svgElement('svg', {width: width, height: marks.length * rowHeight + 6, role: 'img'});
  // The medians side by side on one scale.
  const medians = element('div');
  medians.append(element('div', 'label', 'medians side by side (time per iteration)'));
  const medianChart = svgElement('svg', {width: width, height: marks.length * rowHeight + 6, role: 'img'});
  const slowest = Math.max(...marks.map((t) => t.b[1]), 1e-9);
  marks.forEach((t, row) => {
    const [min, median, max] = t.b;
    const y = row * rowHeight + 6;
    for (const chart of [spreadChart, medianChart]) {
      const name = svgElement('text', {x: 0, y: y + 15});
      name.textContent = visible(t.n.length > 30 ? '\u2026' + t.n.slice(-29) : t.n);
      chart.append(name);
    }
    const span = Math.max(max - min, 1e-9);
    const at = (v) => labelWidth + ((v - min) / span) * plot;
    const samples = (t.bs || []).slice().sort((a, b) => a - b);
    const quartile = (q) => samples[Math.min(samples.length - 1, Math.floor(q * samples.length))];
    const [low, high] = samples.length ? [quartile(0.25), quartile(0.75)] : [min, max];
    spreadChart.append(svgElement('line', {class: 'whisker', x1: labelWidth, x2: labelWidth + plot, y1: y + 12,
      y2: y + 12}));
    spreadChart.append(svgElement('rect', {class: 'o-bench', x: at(low), y: y + 5, height: 14, rx: 3,
      width: Math.max(2, at(high) - at(low)), 'fill-opacity': 0.3}));
    // The samples in the order taken, spread over the row's height so that equal ones stay apart.
    (t.bs || []).forEach((v, k) => spreadChart.append(svgElement('circle', {class: 'sample', cx: at(v),
      cy: y + 6 + (k % 7) * 2, r: 1.6})));
    spreadChart.append(svgElement('line', {x1: at(median), x2: at(median), y1: y + 2, y2: y + 22,
      stroke: '#1d2430', 'stroke-width': 2}));
    const figures = svgElement('text', {x: labelWidth + plot + 6, y: y + 15});
    figures.textContent = nanoseconds(min) + ' \u2013 ' + nanoseconds(max);
    spreadChart.append(figures);
    const bar = svgElement('rect', {class: 'o-bench', x: labelWidth, y: y + 4, height: 16, rx: 3,
      width: Math.max(1, (median / slowest) * plot)});
    bar.dataset.i = t.i;
    medianChart.append(bar);
    const value = svgElement('text', {x: labelWidth + Math.max(1, (median / slowest) * plot) + 6, y: y + 16});
    value.textContent = nanoseconds(median) + (t.b[3] ? ' \u00b7 ' + t.b[3] + ' MB/s' : '');
    medianChart.append(value);
  });
  spread.append(spreadChart);
  medians.append(medianChart);
  grid.append(spread, medians);
}

// The table works on the data: `order` holds the tests' indexes as sorted,
// `shown` those the filter keeps, and only the rows in view (and a few
// around them) are in the document, placed at their true height in a space
// as tall as all shown rows. The scroller keeps both lists (`view`).
function drawTable() {
  const scroller = byId('rows');
  const space = element('div', 'space');
  space.setAttribute('role', 'none');
  scroller.append(space);
  const compareText = (a, b) => (a < b ? -1 : a > b ? 1 : 0);
  const compare = {
    name: (a, b) => compareText(a.n, b.n),
    time: (a, b) => a.time - b.time,
    attempts: (a, b) => attempts(a) - attempts(b),
    kind: (a, b) => compareText(a.k, b.k),
    place: (a, b) => compareText(files[a.f] || '', files[b.f] || '') || a.l - b.l,
  };
  const headers = document.querySelectorAll('#tests [role=columnheader]');
  const view = {order: [], shown: []};
  scroller.view = view;
  let sortKey = 'outcome', ascending = true, words = '';
  let drawnFrom = -1, drawnTo = -1, printing = false;

  const rowElement = (t, k) => {
    const row = element('div', 'row' + (t.o === 'failed' || t.o === 'timeout' ? ' has-failure' : ''));
    row.setAttribute('role', 'row');
    row.setAttribute('aria-rowindex', k + 2);
    row.dataset.i = t.i;
    row.style.top = (k * ROW_HEIGHT) + 'px';
    const cell = (className, text) => {
      const node = element('div', className, text);
      node.setAttribute('role', 'cell');
      row.append(node);
      return node;
    };
    const name = cell('mono');
    name.title = visible(t.n) + (t.o === 'ignored' && t.m ? '\n' + visible(t.m) : '');
    name.append(element('span', 'name', t.n));
    if (t.o === 'ignored' && t.m) name.append(element('span', 'reason', t.m));
    if (t.p === 1 && !facts.isolation) name.append(element('span', 'tag', 'own process'));
    cell('').append(element('span', 'pill o-' + t.shown, t.shown));
    cell('num', t.o === 'ignored' ? '' : duration(t.time));
    cell('num', attempts(t));
    cell('', t.k);
    cell('place mono', place(t));
    return row;
  };
  const drawRows = (force) => {
    const from = printing ? 0 : Math.max(0, Math.floor(scroller.scrollTop / ROW_HEIGHT) - ROWS_AROUND);
    const to = printing ? view.shown.length : Math.min(view.shown.length,
      Math.ceil((scroller.scrollTop + (scroller.clientHeight || 600)) / ROW_HEIGHT) + ROWS_AROUND);
    if (!force && from === drawnFrom && to === drawnTo) return;
    drawnFrom = from; drawnTo = to;
    const rows = document.createDocumentFragment();
    for (let k = from; k < to; k++) rows.append(rowElement(tests[view.shown[k]], k));
    space.replaceChildren(rows);
  };
  const shownCount = byId('shown-count');
  let lowerNames = null;
  const applyFilter = () => {
    // A test matches when its name, outcome, kind or place holds the words.
    // What is shared by many tests (outcome and kind words, files) is asked
    // once; a place is joined from file and line only when the words could
    // span both.
    if (words !== '' && !lowerNames) lowerNames = tests.map((t) => t.n.toLowerCase());
    const asked = new Map();
    const holds = (text) => {
      let answer = asked.get(text);
      if (answer === undefined) asked.set(text, answer = text.toLowerCase().includes(words));
      return answer;
    };
    const lineCouldHold = /^[0-9]+$/.test(words), spansFileAndLine = words.includes(':');
    const placeHolds = (t) => (files[t.f] ? spansFileAndLine ? place(t).toLowerCase().includes(words) :
      holds(files[t.f]) || (lineCouldHold && String(t.l).includes(words)) : false);
    const matches = (i) => lowerNames[i].includes(words) || holds(tests[i].shown) || holds(tests[i].k) ||
      placeHolds(tests[i]);
    view.shown = words === '' ? view.order : view.order.filter(matches);
    shownCount.textContent = view.shown.length + ' of ' + tests.length;
    byId('tests').setAttribute('aria-rowcount', view.shown.length + 1);
    space.style.height = (view.shown.length * ROW_HEIGHT) + 'px';
    drawRows(true);
  };
  // The tests in the order the run took them up; every sort starts from it
  // and is stable, so that ties keep it.
  const byRun = tests.map((t) => t.i).sort((a, b) => tests[a].r - tests[b].r || a - b);
  const order = () => {
    const direction = ascending ? 1 : -1;
    if (sortKey === 'outcome') {
      // A few outcomes: one pass per outcome instead of a sort.
      const ranks = Object.keys(RANK).sort((a, b) => direction * (RANK[a] - RANK[b]));
      view.order = [];
      for (const shown of ranks) for (const i of byRun) if (tests[i].shown === shown) view.order.push(i);
    } else {
      const sign = compare[sortKey];
      view.order = byRun.slice().sort((a, b) => direction * sign(tests[a], tests[b]));
    }
    headers.forEach((th) => th.setAttribute('aria-sort',
      th.dataset.key === sortKey ? (ascending ? 'ascending' : 'descending') : 'none'));
    scroller.scrollTop = 0;
    applyFilter();
  };
  headers.forEach((th) => th.addEventListener('click', () => {
    ascending = th.dataset.key === sortKey ? !ascending : true;
    sortKey = th.dataset.key;
    order();
  }));
  const filter = byId('filter');
  filter.addEventListener('input', () => {
    words = filter.value.toLowerCase().trim();
    scroller.scrollTop = 0;
    applyFilter();
  });
  scroller.addEventListener('scroll', () => drawRows(false), {passive: true});
  scroller.addEventListener('click', (event) => {
    const row = event.target.closest('.row.has-failure');
    if (row) openFailure(tests[row.dataset.i]);
  });
  // A printed page holds every shown row.
  window.addEventListener('beforeprint', () => { printing = true; drawRows(true); });
  window.addEventListener('afterprint', () => { printing = false; drawRows(true); });
  order();
}

// A printed page shows every failure opened.
let closedBeforePrint = [];
window.addEventListener('beforeprint', () => {
  closedBeforePrint = [...document.querySelectorAll('details:not([open])')];
  closedBeforePrint.forEach((d) => {
    fillFailure(d, tests[d.dataset.i]);
    d.open = true;
  });
});
window.addEventListener('afterprint', () => closedBeforePrint.forEach((d) => { d.open = false; }));

drawSummary();
drawTable();
drawFailures();
drawTimeline();
drawShortLists();
drawBenchmarks();
document.body.dataset.ready = 'true';
})();
)JS";

}  // namespace

// Gives the helpers to a script that is put together elsewhere. They are plain function
// declarations, so they can be placed inside that script's own function and called from anywhere
// in it. Text given to element passes through visible, which replaces control characters, and is
// set with textContent, so markup in a test name appears as written; svgElement sets no text, so
// its callers have to call visible themselves.
std::string_view html_script_helpers() {
  // The view is of a string literal, so it stays valid for the whole program and costs no copy.
  return kHelpers;
}

// Every text from the run is placed with textContent; the timeline's canvas
// draws only numbers and fixed words.
std::string_view html_script() {
  // Built on the first call and kept, as concurrent first calls wait for one initialization. The
  // order matters: the helpers have to land inside the function that the first piece opens and the
  // last one closes. Every call returns the same bytes, which is what lets the digest in the
  // page's policy match the script embedded later.
  static const std::string script =
      std::string(kBeforeHelpers) + std::string(kHelpers) + std::string(kAfterHelpers);
  // Returns a view of the string, not a copy; it stays valid only because the string is static,
  // and a local one would be gone by the time the caller reads it.
  return script;
}

}  // namespace runner
