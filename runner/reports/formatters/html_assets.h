// The fixed parts of the HTML report's page, each placed in the page verbatim
// (the page's Content-Security-Policy names them by their digest).
#pragma once

#include <string>
#include <string_view>

namespace runner {

std::string_view html_stylesheet();
// Reads the run data from the element with id "run-data" and draws the page.
std::string_view html_script();
// The functions both scripts define: visible(), element(), svgElement(), duration(), nanoseconds().
std::string_view html_script_helpers();
// With the run history: reads the element "history-data" and adds its parts to the drawn page.
std::string_view html_history_stylesheet();
std::string_view html_history_script();

}  // namespace runner
