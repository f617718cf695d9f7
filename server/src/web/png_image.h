#pragma once

#include <cstdint>
#include <string>

namespace nimbrel::server {

// A small PNG of a filled disc in the given colour (0xRRGGBB) with a white ring, on a transparent
// square: the shared-website pictures, made here so no binary files need shipping.
[[nodiscard]] std::string discPng(int size, std::uint32_t colour);

} // namespace nimbrel::server
