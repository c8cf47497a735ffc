// The HTML report's page: a fixed stylesheet and script around the run data.
#pragma once

#include <string>
#include <string_view>

namespace runner {

// The page is what comes before the run data, the document from
// html_run_json(), and what comes after it. Its Content-Security-Policy lets
// only the page's own style and script run. A page with the run history carries the document
// from html_history_json() after the run data, and its own style and script.
std::string html_page_before_data(bool with_history = false);
std::string html_page_after_data(std::string_view history_json = {});

}  // namespace runner
