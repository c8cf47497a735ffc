/*
 * Builds the fixed text on either side of the run data: html_page_before_data ends just inside an
 * open script element, the caller writes the run's JSON there, and html_page_after_data closes
 * that element and adds the scripts. The policy in the head admits inline styles and scripts by
 * the digest of their text, so the same asset functions supply both the digests and the embedded
 * text. The two halves have to agree on the history: a history document passed to the second half
 * after a first half built without it would come with a script that the policy blocks.
 */
#include "runner/reports/formatters/html_page.h"

#include "runner/reports/formatters/content_hash.h"
#include "runner/reports/formatters/html_assets.h"

namespace runner {

namespace {

// Each digest as a quoted source, appended piece by piece: `"'" + std::string&&` trips a false
// -Wrestrict of GCC 12 at -O3.
void append_source(std::string& sources, std::string_view text) {
  // Sources in a policy are separated by spaces, so two calls give 'first' 'second', and the first
  // one has nothing before it.
  if (!sources.empty()) sources += ' ';
  sources += '\'';
  sources += csp_sha256_source(text);
  sources += '\'';
}

// Lists the history's digests only for a page that carries the history, so that a plain page
// admits exactly one script and one stylesheet.
std::string security_policy(bool with_history) {
  std::string scripts;
  std::string styles;
  append_source(scripts, html_script());
  append_source(styles, html_stylesheet());
  if (with_history) {
    append_source(scripts, html_history_script());
    append_source(styles, html_history_stylesheet());
  }
  // The default refuses every kind of load that is not listed, such as images, fonts and requests,
  // so anything new that the page should load needs its own directive here.
  std::string policy = "default-src 'none'; script-src ";
  policy += scripts;
  policy += "; style-src ";
  policy += styles;
  // These two directives do not fall back to default-src, so they have to be spelled out.
  policy += "; base-uri 'none'; form-action 'none'";
  return policy;
}

}  // namespace

// Pass true exactly when html_page_after_data will get a document that is not empty. The result is
// a new string on each call, while the digests behind it are computed on the first call only.
std::string html_page_before_data(bool with_history) {
  // Computed once: the stylesheets and scripts never change within a build.
  static const std::string policies[] = {security_policy(false), security_policy(true)};
  const std::string& policy = policies[with_history ? 1 : 0];
  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // The policy in a meta element governs only what follows it, so it has to stay ahead of the
  // styles. Its sources use single quotes, which leaves the double quotes to the attribute.
  page += "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // The tag is followed by the stylesheet without a newline, since the digest covers every byte
  // between the tags.
  page += "<title>Test run</title>\n<style>";
  page += html_stylesheet();
  page += "</style>\n";
  if (with_history) {
    page += "<style>";
    page += html_history_stylesheet();
    page += "</style>\n";
  }
  page += "</head>\n<body>\n";
  // The script looks these elements up by id and fills them, so an id renamed here has to change
  // there too. Each data-key is the name of a sort order in the script. The benchmark card stays
  // hidden until a run has a benchmark, and the script clears the summary with its noscript notice
  // before it draws.
  page +=
      "<header id=\"summary\" class=\"card\"><noscript>This report draws itself with a script; "
      "open it in a browser with scripts enabled.</noscript></header>\n"
      "<main>\n"
      "<section class=\"card\" id=\"timeline-card\"><h2>Timeline</h2><div id=\"timeline-legend\" "
      "class=\"legend\"></div><div id=\"timeline\"></div></section>\n"
      "<section class=\"card\" id=\"failures-card\"><h2>Failures</h2><div id=\"failures\"></div></section>\n"
      "<div class=\"pair\"><section class=\"card\"><h2>Slowest tests</h2><ol id=\"slowest\" "
      "class=\"short-list\"></ol></section>\n"
      "<section class=\"card\"><h2>Flaky tests <small>passed on a rerun</small></h2><ul id=\"flaky\" "
      "class=\"short-list\"></ul></section></div>\n"
      "<section class=\"card\" id=\"bench-card\" hidden><h2>Benchmarks</h2><div "
      "id=\"bench\"></div></section>\n"
      "<section class=\"card\" id=\"tests-card\"><h2>All tests <small id=\"shown-count\"></small></h2>"
      "<input id=\"filter\" type=\"search\" placeholder=\"Filter by name, outcome, kind or file\" "
      "aria-label=\"Filter tests\">"
      "<div id=\"tests\" role=\"table\" aria-label=\"All tests\"><div class=\"row head\" role=\"row\">"
      "<div role=\"columnheader\" data-key=\"name\" aria-sort=\"none\">Name</div>"
      "<div role=\"columnheader\" data-key=\"outcome\" aria-sort=\"ascending\">Outcome</div>"
      "<div role=\"columnheader\" data-key=\"time\" aria-sort=\"none\" class=\"num\">Time</div>"
      "<div role=\"columnheader\" data-key=\"attempts\" aria-sort=\"none\" class=\"num\">Attempts</div>"
      "<div role=\"columnheader\" data-key=\"kind\" aria-sort=\"none\">Kind</div>"
      "<div role=\"columnheader\" data-key=\"place\" aria-sort=\"none\">File:line</div>"
      "</div><div id=\"rows\" role=\"rowgroup\"></div></div></section>\n"
      "</main>\n<div id=\"tip\" role=\"tooltip\" hidden></div>\n"
      "<script type=\"application/json\" id=\"run-data\">";
  return page;
}

std::string html_page_after_data(std::string_view history_json) {
  // Closes the run-data element left open by html_page_before_data; anything put before it would
  // become part of the JSON.
  std::string page = "</script>\n";
  // An empty view stands for a page without history, and then neither the document nor its script
  // is written.
  if (!history_json.empty()) {
    page += "<script type=\"application/json\" id=\"history-data\">";
    page += history_json;
    page += "</script>\n";
  }
  // The scripts come last because they run as soon as they are parsed and do not wait for the page
  // to load: the data and the elements they look up have to exist by then.
  page += "<script>";
  page += html_script();
  page += "</script>\n";
  // The history's script follows its document for the same reason, in an element of its own so
  // that its digest matches its text alone.
  if (!history_json.empty()) {
    page += "<script>";
    page += html_history_script();
    page += "</script>\n";
  }
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace runner
