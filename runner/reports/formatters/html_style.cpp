/*
 * Returns the report page's stylesheet as one text built into the program. The custom properties
 * in :root hold the colours of the outcomes, and most later rules reach them through var(), so a
 * colour changed there follows into badges, counts, pills and charts together. The .o- classes set
 * both fill and background, because SVG shapes take their colour from fill and HTML elements from
 * background, and one class name can then serve both. The screen rules come first and the print
 * block last, since at equal specificity the later rule wins.
 */
#include "runner/reports/formatters/html_assets.h"

namespace runner {

// The view points at a string literal, which lives as long as the program, so callers may keep it
// without copying. The page's security policy names a hash of exactly these bytes, and the page
// must carry them unchanged between its style tags; a single space added on one side only would
// make the browser refuse the styles. Because the text goes in verbatim, it must not contain a
// closing style tag. The line feed right after the opening delimiter is part of the text and of
// the hash.
std::string_view html_stylesheet() {
  // The raw literal ends only at the closing parenthesis followed by CSS and a quote, so
  // parentheses, quotes and escapes such as \25B2 reach the browser as written. Row heights are
  // tied together: with border-box sizing, 30px less 5px padding above and below and a 1px border
  // leaves 19px, the line height. Change one and the others must follow, as must any code that
  // places rows by that height. The print block lifts the height limits of #rows and pre, and must
  // stay after the max-width rules to restore two columns on narrow paper.
  return R"CSS(
:root{--ok:#2f9e5f;--failed:#d64545;--timeout:#e0861b;--ignored:#9aa3ad;--bench:#4a78d0;--flaky:#a35bd1;
--ink:#1d2430;--muted:#5f6b7a;--line:#e3e7ee;--card:#fff;--page:#f3f5f9;--warn:#f2b705;--crit:#b3122e}
*{box-sizing:border-box}
body{margin:0;padding:24px;background:var(--page);color:var(--ink);
font:14px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,sans-serif}
main{display:flex;flex-direction:column;gap:18px;margin-top:18px}
.card{background:var(--card);border-radius:10px;box-shadow:0 1px 3px rgba(20,30,50,.12);padding:16px 20px}
h1{margin:0;font-size:26px;letter-spacing:.2px}
h2{margin:0 0 10px;font-size:17px}
h2 small,#shown-count{font-weight:400;color:var(--muted);font-size:13px;margin-left:6px}
.verdict{display:flex;align-items:center;gap:16px;flex-wrap:wrap}
.badge{display:inline-block;padding:4px 14px;border-radius:999px;color:#fff;font-weight:700;font-size:18px}
.badge.ok{background:var(--ok)}.badge.failed{background:var(--failed)}
.summary-line{font-family:ui-monospace,SFMono-Regular,Menlo,Consolas,monospace;color:var(--muted)}
.counts{display:flex;gap:10px;flex-wrap:wrap;margin:14px 0 6px}
.count{min-width:92px;padding:8px 12px;border-radius:8px;background:var(--page);border-left:4px solid var(--muted)}
.count b{display:block;font-size:22px}
.count.ok{border-color:var(--ok)}.count.failed{border-color:var(--failed)}.count.ignored{border-color:var(--ignored)}
.count.bench{border-color:var(--bench)}.count.flaky{border-color:var(--flaky)}
.shares{display:flex;height:8px;border-radius:4px;overflow:hidden;margin:4px 0 10px;background:var(--line)}
.shares span{display:block;height:100%}
.facts{display:grid;grid-template-columns:max-content 1fr;gap:2px 16px;margin:10px 0 0}
.facts dt{color:var(--muted)}.facts dd{margin:0;overflow-wrap:anywhere}
code,pre,.mono{font-family:ui-monospace,SFMono-Regular,Menlo,Consolas,monospace;font-size:12.5px}
.pair{display:grid;grid-template-columns:1fr 1fr;gap:18px}
@media (max-width:800px){.pair{grid-template-columns:1fr}}
.short-list{margin:0;padding-left:22px}.short-list li{margin:3px 0;overflow-wrap:anywhere}
.short-list .time{color:var(--muted);margin-left:8px;white-space:nowrap}
.meter{display:block;height:4px;border-radius:2px;background:var(--timeout);opacity:.7;margin-top:2px}
.empty{color:var(--muted);font-style:italic}
.legend{display:flex;gap:14px;flex-wrap:wrap;color:var(--muted);font-size:12.5px;margin-bottom:6px}
.legend i{display:inline-block;width:12px;height:12px;border-radius:3px;margin-right:5px;vertical-align:-2px}
.legend i.warn{background:none;border:2px solid var(--warn)}.legend i.crit{background:none;border:2px solid var(--crit)}
.legend i.rerun{background:repeating-linear-gradient(135deg,var(--failed) 0 3px,#fff 3px 5px)}
#timeline{overflow-x:auto}
#timeline canvas{display:block}
svg text{font:11px system-ui,sans-serif;fill:var(--muted)}
svg .lane{fill:#f7f8fb}svg .grid{stroke:var(--line)}
.o-ok{fill:var(--ok);background:var(--ok)}.o-failed{fill:var(--failed);background:var(--failed)}
.o-timeout{fill:var(--timeout);background:var(--timeout)}.o-ignored{fill:var(--ignored);background:var(--ignored)}
.o-bench{fill:var(--bench);background:var(--bench)}.o-flaky{fill:var(--flaky);background:var(--flaky)}
svg .sample{fill:var(--bench);fill-opacity:.75}svg .whisker{stroke:var(--bench);stroke-opacity:.5}
#tip{position:fixed;z-index:10;max-width:480px;padding:6px 10px;border-radius:6px;background:#1d2430;color:#fff;
font-size:12.5px;pointer-events:none;white-space:pre-wrap;overflow-wrap:anywhere;box-shadow:0 2px 8px rgba(0,0,0,.25)}
details.failure{border:1px solid var(--line);border-left:4px solid var(--failed);border-radius:6px;margin:8px 0}
details.failure.timeout{border-left-color:var(--timeout)}
details.failure>summary{cursor:pointer;padding:8px 12px;overflow-wrap:anywhere}
details.failure>summary .time{color:var(--muted);margin-left:8px}
details.failure .body{padding:0 12px 10px}
pre{margin:6px 0;padding:8px 10px;background:#f6f7fa;border-radius:6px;white-space:pre-wrap;overflow-wrap:anywhere;
max-height:420px;overflow:auto}
pre.message{background:#fdecec;color:#7a1020}
.label{color:var(--muted);font-size:12px;margin-top:8px}
.cut{color:var(--muted);font-size:12px;font-style:italic}
#filter{width:100%;max-width:460px;padding:7px 10px;border:1px solid var(--line);border-radius:6px;font:inherit;
margin-bottom:10px}
/* Rows of one height, one line each: the table places only those in view, at their true height. */
.row{display:grid;grid-template-columns:minmax(0,3fr) 84px 84px 72px 88px minmax(0,2fr);gap:0 10px;
height:30px;padding:5px 8px;line-height:19px;border-bottom:1px solid var(--line);white-space:nowrap}
.row>div{overflow:hidden;text-overflow:ellipsis}
#rows{position:relative;max-height:70vh;overflow-y:auto;overflow-x:hidden}
#rows .space{position:relative}
#rows .row{position:absolute;left:0;right:0}
.reason,.tag{color:var(--muted);margin-left:10px;font-family:system-ui,sans-serif}
.tag{padding:0 6px;border:1px solid var(--line);border-radius:999px;font-size:11.5px}
.row.head{font-weight:600;border-bottom:2px solid var(--line);user-select:none}
.row.head>div{cursor:pointer;overflow:visible}
.row.head>[aria-sort=ascending]::after{content:" \25B2";color:var(--muted)}
.row.head>[aria-sort=descending]::after{content:" \25BC";color:var(--muted)}
#rows .row.has-failure{cursor:pointer}#rows .row:hover{background:#f7f9fc}
.num{text-align:right;white-space:nowrap}
.pill{display:inline-block;padding:0 8px;border-radius:999px;color:#fff;font-size:12px;font-weight:600}
.pill.rerun{background:var(--flaky)}
.place{color:var(--muted)}
.bench-grid{display:grid;grid-template-columns:1fr 1fr;gap:18px}
@media (max-width:900px){.bench-grid{grid-template-columns:1fr}}
@media print{
body{background:#fff;padding:0;font-size:11px}
.card{box-shadow:none;border:1px solid #bbb;break-inside:avoid-page}
#filter,#tip{display:none}
#rows{max-height:none;overflow:visible}
pre{max-height:none;overflow:visible}
.pair,.bench-grid{grid-template-columns:1fr 1fr}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
}
)CSS";
}

}  // namespace runner
