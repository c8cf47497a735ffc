// The digest a Content-Security-Policy names an inline script or style by.
#pragma once

#include <string>
#include <string_view>

namespace runner {

// "sha256-" and the base64 of the SHA-256 digest of `text`, as a CSP source
// expression names the inline block holding exactly these bytes.
std::string csp_sha256_source(std::string_view text);

}  // namespace runner
