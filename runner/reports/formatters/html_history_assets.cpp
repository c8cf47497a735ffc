/*
 * Supplies the stylesheet and script that add the run history to a page the main script has
 * already drawn. The script parses the "history-data" element, appends a strip of past outcomes to
 * each table row, and then adds a card of tests flaky over time and, when there are any, a table
 * of benchmark comparisons. It finds its places by the ids and classes of the drawn page, so it
 * has to run after the main script, and a renamed element there breaks it here.
 */
#include "runner/reports/formatters/html_assets.h"

namespace runner {

std::string_view html_history_stylesheet() {
  // The grid has seven columns, the last one for the history cell, and applies only under the
  // has-history class that the script sets on the body. A strip is 119px wide because it holds up
  // to 20 outcomes: 20 bars of 5px and 19 gaps of 1px. With the 8px gap and the 64px duration line
  // that makes 191px, which fits the 196px column. Raising kHtmlHistoryRuns means widening both.
  // Shorter strips are pushed to the right, so this run's bar stays in the same place in every
  // row.
  return R"CSS(
.has-history .row{grid-template-columns:minmax(0,3fr) 84px 84px 72px 88px minmax(0,2fr) 196px}
.row.head>.history-head{cursor:default}
.history{display:flex;align-items:center;gap:8px}
.strip{display:inline-flex;justify-content:flex-end;gap:1px;flex:none;width:119px}
.strip i{display:block;width:5px;height:16px;border-radius:1px}
.history svg{flex:none;overflow:visible}
.spark{fill:none;stroke:var(--muted);stroke-width:1.3;stroke-linejoin:round}
.spark-now{fill:var(--ink)}
.rate{display:block;height:4px;border-radius:2px;background:var(--flaky);opacity:.75;margin-top:2px}
.bench-history{margin-top:14px}
.bench-history table{border-collapse:collapse;min-width:60%}
.bench-history th,.bench-history td{text-align:left;padding:4px 18px 4px 0;border-bottom:1px solid var(--line);
overflow-wrap:anywhere}
.bench-history .num{text-align:right}
.pill.v-faster{background:var(--ok)}.pill.v-slower{background:var(--failed)}
.pill.v-none{background:var(--ignored)}
)CSS";
}

namespace {

// Opens the function that the last piece closes, so neither piece is a complete script alone, and
// the names declared inside stay out of the page's global scope. The keys of WORD and SHOWN are
// the letters outcome_letter produces; a new letter needs an entry in both. The order of WORD is
// also the order in which a tooltip lists its counts.
constexpr std::string_view kHistoryScriptBeforeHelpers = R"JS(
(function () {
'use strict';
const history = JSON.parse(document.getElementById('history-data').textContent);
const byId = (id) => document.getElementById(id);
const SVG_NS = 'http://www.w3.org/2000/svg';
const WORD = {p: 'passed', f: 'failed', t: 'timed out', i: 'ignored', m: 'measured'};
const SHOWN = {p: 'ok', f: 'failed', t: 'timeout', i: 'ignored', m: 'bench'};
)JS";

// Splits a strip such as "ppf 120 131 -" into letters and durations, with "-" as null. The line
// needs two known durations: here they land at x 0.0 and 32.0, y 2.3 and 1.0, the slowest at the
// top. Math.max(1, ...) prevents division by zero when all durations are 0. The observer watches
// only direct children of the row container, so appending a cell does not trigger it again, and
// decorate skips rows that already have one. Of 53 flaky tests, 50 are listed, followed by "and 3
// more". The "ready" mark is set last, once everything has been added.
constexpr std::string_view kHistoryScriptAfterHelpers = R"JS(document.body.classList.add('has-history');

// A test's outcomes in its latest runs, oldest first, and a line of its durations over them.
const SPARK_WIDTH = 64, SPARK_HEIGHT = 18;
function historyCell(i) {
  const [letters, ...durations] = history.tests[i].split(' ');
  const times = durations.map((us) => (us === '-' ? null : Number(us)));
  const cell = element('div', 'history');
  cell.setAttribute('role', 'cell');
  const strip = element('span', 'strip');
  const counts = {};
  for (const letter of letters) {
    strip.append(element('i', 'o-' + SHOWN[letter]));
    counts[letter] = (counts[letter] || 0) + 1;
  }
  cell.append(strip);
  const known = [];
  times.forEach((us, k) => { if (us !== null) known.push([k, us]); });
  if (known.length >= 2) {
    const slowest = Math.max(1, ...known.map((point) => point[1]));
    const x = (k) => (k * SPARK_WIDTH / Math.max(1, letters.length - 1)).toFixed(1);
    const y = (us) => (SPARK_HEIGHT - 1 - (us / slowest) * (SPARK_HEIGHT - 2)).toFixed(1);
    const spark = svgElement('svg', {width: SPARK_WIDTH, height: SPARK_HEIGHT, 'aria-hidden': 'true'});
    spark.append(svgElement('polyline', {class: 'spark',
      points: known.map(([k, us]) => x(k) + ',' + y(us)).join(' ')}));
    const [lastK, lastUs] = known[known.length - 1];
    spark.append(svgElement('circle', {class: 'spark-now', cx: x(lastK), cy: y(lastUs), r: 2}));
    cell.append(spark);
  }
  const told = Object.keys(WORD).filter((letter) => counts[letter]).map((letter) =>
    counts[letter] + ' ' + WORD[letter]).join(', ');
  cell.title = 'last ' + letters.length + (letters.length === 1 ? ' run' : ' runs') + ', oldest first: ' + told +
    (known.length ? '\ndurations: ' + known.map((point) => duration(point[1])).join(', ') : '');
  cell.setAttribute('aria-label', cell.title);
  return cell;
}
const head = element('div', 'history-head', 'Last ' + history.kept + ' runs');
head.setAttribute('role', 'columnheader');
document.querySelector('#tests .row.head').append(head);
const space = document.querySelector('#rows .space');
const decorate = (row) => {
  if (row.classList && row.classList.contains('row') && !row.querySelector('.history')) {
    row.append(historyCell(Number(row.dataset.i)));
  }
};
space.querySelectorAll('.row').forEach(decorate);
new MutationObserver((changes) => {
  for (const change of changes) change.addedNodes.forEach(decorate);
}).observe(space, {childList: true});

// The tests that both passed and failed under one run label, most flaky first.
const card = element('section', 'card');
card.id = 'flaky-history-card';
const title = element('h2', '', 'Flaky over time');
title.append(element('small', '', 'passed and failed under one run label, in each test\u2019s last ' +
  history.kept + ' runs'));
const list = element('ol', 'short-list');
list.id = 'flaky-history';
for (const flaky of history.flaky) {
  const item = element('li');
  const share = flaky.failed / flaky.runs;
  item.append(element('span', 'mono', flaky.n), element('span', 'time', 'failed ' + flaky.failed + ' of ' +
    flaky.runs + ' runs labelled \u201c' + visible(flaky.label) + '\u201d (' + Math.round(100 * share) + ' %)'));
  const meter = element('span', 'rate');
  meter.style.width = Math.max(1, 100 * share) + '%';
  item.append(meter);
  list.append(item);
}
if (!history.flaky.length) {
  list.append(element('li', 'empty', 'No test both passed and failed under one run label.'));
} else if (history.flaky_count > history.flaky.length) {
  list.append(element('li', 'empty', 'and ' + (history.flaky_count - history.flaky.length) + ' more'));
}
card.append(title, list);
document.querySelector('main .pair').after(card);

// Each benchmark against the run it is compared with.
if (history.bench && history.bench.length) {
  byId('bench-card').hidden = false;
  const box = element('div', 'bench-history');
  box.append(element('div', 'label', 'against ' + history.baseline + ' (Mann-Whitney U, p < 0.05)'));
  const table = element('table');
  table.id = 'bench-verdicts';
  const headRow = element('tr');
  for (const [text, cls] of [['benchmark', ''], ['median now', 'num'], ['median before', 'num'],
    ['ratio', 'num'], ['verdict', ''], ['p', 'num']]) headRow.append(element('th', cls, text));
  table.append(headRow);
  for (const b of history.bench) {
    const row = element('tr');
    row.dataset.i = b.i;
    const compared = b.base !== undefined;
    const verdict = element('td');
    verdict.append(element('span', 'pill ' + (b.v === 'faster' ? 'v-faster' : b.v === 'slower' ? 'v-slower' :
      'v-none'), b.v));
    row.append(element('td', 'mono', b.n), element('td', 'num', nanoseconds(b.now)),
      element('td', 'num', compared ? nanoseconds(b.base) : '\u2013'),
      element('td', 'num', compared ? b.ratio.toFixed(2) + '\u00d7' : ''), verdict,
      element('td', 'num', compared ? (b.p < 0.001 ? '< 0.001' : b.p.toFixed(3)) : ''));
    table.append(row);
  }
  box.append(table);
  byId('bench').append(box);
}
document.body.dataset.history = 'ready';
})();
)JS";

}  // namespace

// Reads only the history's document; names and labels in it are placed with textContent. The
// table lays out only the rows in view: a row gets its strip when the table adds it.
std::string_view html_history_script() {
  // The helpers go in the middle so that they are defined inside the opened function, ahead of the
  // code that calls them. The static string is joined once, on the first call, and later calls
  // reuse it.
  static const std::string script = std::string(kHistoryScriptBeforeHelpers) +
                                    std::string(html_script_helpers()) +
                                    std::string(kHistoryScriptAfterHelpers);
  // The returned view points into the static string, so it stays valid after the call; a view of a
  // local string would dangle.
  return script;
}

}  // namespace runner
