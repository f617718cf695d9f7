#pragma once

#include <string>
#include <string_view>

namespace nimbrel::server {

// Escapes & < > " ' so any text can go into HTML content and quoted attributes.
[[nodiscard]] std::string escapeHtml(std::string_view text);

} // namespace nimbrel::server
