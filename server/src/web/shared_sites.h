#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nimbrel::server {

// The websites the provider shares on the client's resources page.
struct SharedSite {
    std::string_view name;
    std::string_view url;
    // Picture file name below /ssr/images/sites/.
    std::string_view pictureName;
    std::uint32_t colour;
};

[[nodiscard]] std::span<const SharedSite> sharedSites();

// The PNG for a picture name of the list; nothing for any other name.
[[nodiscard]] std::optional<std::string> sharedSitePicture(std::string_view pictureName);

} // namespace nimbrel::server
