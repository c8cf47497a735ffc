#include "runner/reports/formatters/html_assets.h"

namespace runner {

// Every text from the run is placed with textContent, or escaped before the
// rows of the large table are parsed from markup.
std::string_view html_script() {
  return R"JS(
(function () {
'use strict';
const run = JSON.parse(document.getElementById('run-data').textContent);
const facts = run.facts, summary = run.summary, files = run.files, tests = run.tests;
const SVG_NS = 'http://www.w3.org/2000/svg';
const byId = (id) => document.getElementById(id);
const ROWS_PER_BLOCK = 100, ROW_HEIGHT = 31;

// Control characters other than tab and line feed show as their pictures, so
// that NUL, ESC and the like are visible rather than silently dropped.
function visible(text) {
  return String(text).replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, (c) =>
    c === '\u007f' ? '\u2421' : String.fromCharCode(0x2400 + c.charCodeAt(0)));
}
function escapeMarkup(text) {
  return text.replace(/[&<>"']/g, (c) => '&#' + c.charCodeAt(0) + ';');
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

// What each test shows: its outcome word (a test that passed on a rerun is
// flaky), its time and its place in the source.
const RANK = {failed: 0, timeout: 1, flaky: 2, ok: 3, bench: 4, ignored: 5};
for (let i = 0; i < tests.length; i++) {
  const t = tests[i];
  t.i = i;
  t.attempts = t.a || 1;
  t.shown = t.o === 'ok' && t.attempts > 1 ? 'flaky' : t.o;
  t.time = t.t !== undefined ? t.t : t.e - t.s;
  t.place = files[t.f] ? files[t.f] + ':' + t.l : '';
}
const failures = tests.filter((t) => t.o === 'failed' || t.o === 'timeout');
const flaky = tests.filter((t) => t.shown === 'flaky');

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
  if (facts.seed !== undefined) fact('shuffle seed', facts.seed);
  if (facts.shard) fact('shard', facts.shard);
  fact('isolation', facts.isolation ? 'a child process per test' : 'off (tests run in this process)');
  fact('time limit', facts.timeout ? facts.timeout + ' s per test' : 'none');
  if (facts.retries) fact('retries', facts.retries);
  if (facts.thresholds) {
    fact('report time', Object.keys(facts.thresholds).map((k) =>
      k + ' ' + duration(facts.thresholds[k][0]) + ' / ' + duration(facts.thresholds[k][1])).join(', ') +
      ' (warn / critical)');
  }
  header.append(list);
}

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
  const labelWidth = 74, laneHeight = 22, axisHeight = 22;
  const width = Math.max(640, host.clientWidth || 1000);
  const plot = width - labelWidth - 10;
  const x = (us) => labelWidth + (us / end) * plot;
  const chart = svgElement('svg', {width: width, height: lanes * laneHeight + axisHeight,
    role: 'img', 'aria-label': 'Timeline of test attempts per worker'});
  const defs = svgElement('defs', {});
  const hatch = svgElement('pattern', {id: 'hatch', width: 5, height: 5, patternUnits: 'userSpaceOnUse',
    patternTransform: 'rotate(45)'});
  hatch.append(svgElement('rect', {width: 5, height: 5, fill: '#d64545'}),
    svgElement('rect', {width: 2, height: 5, fill: '#ffffff', 'fill-opacity': 0.8}));
  defs.append(hatch);
  chart.append(defs);
  for (let lane = 0; lane < lanes; lane++) {
    chart.append(svgElement('rect', {class: 'lane', x: labelWidth, y: lane * laneHeight + 2, width: plot,
      height: laneHeight - 4}));
    const label = svgElement('text', {x: 4, y: lane * laneHeight + 15});
    label.textContent = (facts.isolation ? 'child ' : 'worker ') + (lane + 1);
    chart.append(label);
  }
  for (let k = 0; k <= 5; k++) {
    const at = x(end * k / 5);
    chart.append(svgElement('line', {class: 'grid', x1: at, x2: at, y1: 0, y2: lanes * laneHeight}));
    const tick = svgElement('text', {x: at, y: lanes * laneHeight + 15,
      'text-anchor': k === 0 ? 'start' : k === 5 ? 'end' : 'middle'});
    tick.textContent = duration(Math.round(end * k / 5));
    chart.append(tick);
  }
  // The bars hold only numbers and fixed class names, parsed in one go.
  const bars = [];
  for (const t of tests) {
    const left = x(t.s), right = Math.max(x(t.e), left + 2);
    const y = t.w * laneHeight + 4, h = laneHeight - 8;
    let cls = 'bar o-' + t.shown;
    const limits = facts.thresholds && facts.thresholds[t.k];
    if (limits && t.time >= limits[1]) cls += ' crit'; else if (limits && t.time >= limits[0]) cls += ' warn';
    const box = '" y="' + y + '" height="' + h + '" rx="2"';
    bars.push('<rect class="' + cls + '" data-i="' + t.i + '" x="' + left.toFixed(1) + '" width="' +
      (right - left).toFixed(1) + box + '/>');
    if (t.attempts > 1) {
      // The attempts share the bar: the earlier, failed ones are hatched.
      const earlier = (right - left) * (t.attempts - 1) / t.attempts;
      bars.push('<rect class="earlier" x="' + left.toFixed(1) + '" width="' + earlier.toFixed(1) + box + '/>');
    }
  }
  const layer = svgElement('g', {});
  layer.innerHTML = bars.join('');
  chart.append(layer);
  host.append(chart);
  const tip = byId('tip');
  chart.addEventListener('mousemove', (event) => {
    const i = event.target.dataset && event.target.dataset.i;
    if (i === undefined) { tip.hidden = true; return; }
    const t = tests[i];
    tip.textContent = visible(t.n) + '\n' + t.shown + ' \u00b7 ' + duration(t.time) +
      (t.attempts > 1 ? ' \u00b7 ' + t.attempts + ' attempts' : '') + ' \u00b7 started at ' + duration(t.s);
    tip.hidden = false;
    tip.style.left = Math.min(event.clientX + 14, window.innerWidth - tip.offsetWidth - 8) + 'px';
    tip.style.top = (event.clientY + 16) + 'px';
  });
  chart.addEventListener('mouseleave', () => { tip.hidden = true; });
}

function failureDetails(t) {
  const box = element('details', 'failure' + (t.o === 'timeout' ? ' timeout' : ''));
  box.dataset.i = t.i;
  const head = element('summary');
  head.append(element('span', 'mono', t.n), element('span', 'time',
    (t.o === 'timeout' ? 'time limit exceeded' : 'failed') + ' \u00b7 ' + duration(t.time)));
  box.append(head);
  const body = element('div', 'body');
  body.append(element('div', 'label', t.place));
  if (t.o === 'timeout' && !t.m) body.append(element('pre', 'message', 'time limit exceeded'));
  if (t.m) body.append(element('pre', 'message', t.m));
  body.append(element('div', 'label', t.out ? 'output' : 'no output'));
  if (t.out) body.append(element('pre', 'output', t.out));
  for (const [n, attempt] of (t.ef || []).entries()) {
    body.append(element('div', 'label', 'attempt ' + (n + 1) + ': ' + attempt.o));
    if (attempt.m) body.append(element('pre', 'message', attempt.m));
    if (attempt.out) body.append(element('pre', 'output', attempt.out));
  }
  box.append(body);
  return box;
}

function drawFailures() {
  const host = byId('failures');
  if (!failures.length) { host.append(element('p', 'empty', 'No test failed.')); return; }
  for (const t of failures) host.append(failureDetails(t));
}

function drawShortLists() {
  const slow = tests.filter((t) => t.o !== 'bench' && t.o !== 'ignored')
    .sort((a, b) => b.time - a.time).slice(0, 10);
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
    item.append(element('span', 'mono', t.n), element('span', 'time', 'passed on attempt ' + t.attempts));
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

function drawTable() {
  const body = byId('rows');
  // Thousands of rows are parsed from one string far faster than built node
  // by node; every text in it is escaped first.
  const cells = tests.map((t) => '<div role="row" data-i="' + t.i + '" class="row' +
    (t.o === 'failed' || t.o === 'timeout' ? ' has-failure' : '') + '"><div role="cell" class="mono">' +
    escapeMarkup(visible(t.n)) + '</div><div role="cell"><span class="pill o-' + t.shown + '">' + t.shown +
    '</span></div><div role="cell" class="num">' + (t.o === 'ignored' ? '' : duration(t.time)) +
    '</div><div role="cell" class="num">' + t.attempts + '</div><div role="cell">' + t.k +
    '</div><div role="cell" class="place mono">' + escapeMarkup(visible(t.place)) + '</div></div>');
  // The rows sit in blocks of a hundred; in a long table the browser lays out
  // only the blocks on screen, and a block is as cheap to skip as a row.
  const blocks = [];
  for (let b = 0; b < cells.length; b += ROWS_PER_BLOCK) {
    blocks.push('<div role="none" class="block">' + cells.slice(b, b + ROWS_PER_BLOCK).join('') + '</div>');
  }
  if (tests.length > 500) body.classList.add('many');
  body.innerHTML = blocks.join('');
  const rows = Array.from(body.querySelectorAll('.row'));
  for (const t of tests) {
    rows[t.i].searchText = (t.n + '\n' + t.shown + '\n' + t.k + '\n' + t.place).toLowerCase();
  }
  const compare = {
    name: (a, b) => (a.n < b.n ? -1 : a.n > b.n ? 1 : 0),
    outcome: (a, b) => RANK[a.shown] - RANK[b.shown],
    time: (a, b) => a.time - b.time,
    attempts: (a, b) => a.attempts - b.attempts,
    kind: (a, b) => (a.k < b.k ? -1 : a.k > b.k ? 1 : 0),
    place: (a, b) => (a.place < b.place ? -1 : a.place > b.place ? 1 : 0),
  };
  const headers = document.querySelectorAll('#tests [role=columnheader]');
  // A block not yet laid out is given the height of its shown rows, so that
  // the scroll bar stays true after filtering; a block with none is hidden.
  const sizeBlocks = () => {
    for (const block of body.children) {
      let shown = 0;
      for (const row of block.children) if (!row.hidden) shown++;
      block.hidden = shown === 0;
      block.style.containIntrinsicSize = 'auto ' + shown * ROW_HEIGHT + 'px';
    }
  };
  let sortKey = 'outcome', ascending = true;
  const order = () => {
    const sorted = tests.slice().sort((a, b) => (ascending ? 1 : -1) * compare[sortKey](a, b) || a.i - b.i);
    sorted.forEach((t, k) => body.children[Math.floor(k / ROWS_PER_BLOCK)].append(rows[t.i]));
    sizeBlocks();
    headers.forEach((th) => th.setAttribute('aria-sort',
      th.dataset.key === sortKey ? (ascending ? 'ascending' : 'descending') : 'none'));
  };
  headers.forEach((th) => th.addEventListener('click', () => {
    ascending = th.dataset.key === sortKey ? !ascending : true;
    sortKey = th.dataset.key;
    order();
  }));
  const filter = byId('filter');
  const shownCount = byId('shown-count');
  const applyFilter = () => {
    const words = filter.value.toLowerCase().trim();
    let shown = 0;
    for (const row of rows) {
      row.hidden = words !== '' && !row.searchText.includes(words);
      if (!row.hidden) shown++;
    }
    shownCount.textContent = shown + ' of ' + rows.length;
    sizeBlocks();
  };
  filter.addEventListener('input', applyFilter);
  body.addEventListener('click', (event) => {
    const row = event.target.closest('.row.has-failure');
    if (!row) return;
    const box = document.querySelector('details.failure[data-i="' + row.dataset.i + '"]');
    box.open = true;
    box.scrollIntoView({block: 'center'});
  });
  order();
  applyFilter();
}

// A printed page shows every failure opened.
let closedBeforePrint = [];
window.addEventListener('beforeprint', () => {
  closedBeforePrint = [...document.querySelectorAll('details:not([open])')];
  closedBeforePrint.forEach((d) => { d.open = true; });
});
window.addEventListener('afterprint', () => closedBeforePrint.forEach((d) => { d.open = false; }));

drawSummary();
drawTimeline();
drawFailures();
drawShortLists();
drawBenchmarks();
drawTable();
document.body.dataset.ready = 'true';
})();
)JS";
}

}  // namespace runner
