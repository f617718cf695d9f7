/*
 * Holds the fixed list of shared sites and draws each site's picture on request from its colour.
 */
#include "web/shared_sites.h"

#include "web/png_image.h"

#include <array>

namespace nimbrel::server {

namespace {

constexpr int kPictureSize = 96;

// The picture names are all distinct, so a lookup by name matches at most one entry.
constexpr std::array kSites = {
    SharedSite{"维基百科", "https://www.wikipedia.org", "wikipedia.png", 0x636466},
    SharedSite{"GitHub", "https://github.com", "github.png", 0x24292F},
    SharedSite{"Stack Overflow", "https://stackoverflow.com", "stackoverflow.png", 0xF48024},
    SharedSite{"YouTube", "https://www.youtube.com", "youtube.png", 0xFF0000},
    SharedSite{"Google 翻译", "https://translate.google.com", "translate.png", 0x4285F4},
    SharedSite{"MDN Web Docs", "https://developer.mozilla.org", "mdn.png", 0x1B1B1B},
};

} // namespace

std::span<const SharedSite> sharedSites() {
    return kSites;
}

std::optional<std::string> sharedSitePicture(std::string_view pictureName) {
    for (const SharedSite& site : kSites) {
        if (site.pictureName == pictureName) {
            // A fresh 96-pixel PNG is drawn on each call; nothing is cached.
            return discPng(kPictureSize, site.colour);
        }
    }
    return std::nullopt;
}

} // namespace nimbrel::server
