// The HTML report's page: a fixed stylesheet and script around the run data.
#pragma once

#include <string>
#include <string_view>

namespace runner {

// The whole page for `run_json` (a document from html_run_json()). Its
// Content-Security-Policy lets only the page's own style and script run.
std::string html_page(std::string_view run_json);

}  // namespace runner
