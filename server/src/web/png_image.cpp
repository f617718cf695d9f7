/*
 * Builds a complete PNG file in memory with no image library. discPng rasterises a disc into RGBA
 * rows, storedZlib wraps them in a zlib stream of uncompressed deflate blocks, and appendChunk
 * frames the header, pixel data and end marker, each with its length and CRC.
 */
#include "web/png_image.h"

#include <array>
#include <cmath>
#include <string_view>

namespace nimbrel::server {

namespace {

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in only then, with no branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::uint32_t adler32(std::string_view bytes) {
    std::uint32_t low = 1;
    std::uint32_t high = 0;
    for (const char byte : bytes) {
        // Reducing after every byte keeps both sums below 65521, so neither can overflow 32 bits.
        low = (low + static_cast<unsigned char>(byte)) % 65521u;
        high = (high + low) % 65521u;
    }
    return (high << 16) | low;
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFFu);
    }
}

void appendChunk(std::string& png, std::string_view type, std::string_view data) {
    // The length counts the data only, while the CRC covers type and data together.
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed += data;
    png += typed;
    appendBigEndian(png, crc32(typed));
}

// zlib stream of uncompressed ("stored") deflate blocks: tiny pictures need no compressor.
std::string storedZlib(std::string_view raw) {
    constexpr std::size_t kMaxBlock = 65535;
    std::string out = "\x78\x01";
    std::size_t offset = 0;
    // A do-while, so an empty input still yields one final block of length 0.
    do {
        const std::size_t length = std::min(kMaxBlock, raw.size() - offset);
        const bool last = offset + length == raw.size();
        // The first byte carries the final-block flag with block type 0 (stored); then comes LEN
        // in little-endian order and its ones' complement NLEN.
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(length & 0xFFu);
        out += static_cast<char>((length >> 8) & 0xFFu);
        out += static_cast<char>(~length & 0xFFu);
        out += static_cast<char>((~length >> 8) & 0xFFu);
        out.append(raw.substr(offset, length));
        offset += length;
    } while (offset < raw.size());
    appendBigEndian(out, adler32(raw));
    return out;
}

} // namespace

std::string discPng(int size, std::uint32_t colour) {
    const std::array<char, 4> fill = {static_cast<char>((colour >> 16) & 0xFFu),
                                      static_cast<char>((colour >> 8) & 0xFFu),
                                      static_cast<char>(colour & 0xFFu), static_cast<char>(0xFF)};
    const std::array<char, 4> white = {static_cast<char>(0xFF), static_cast<char>(0xFF),
                                       static_cast<char>(0xFF), static_cast<char>(0xFF)};
    const std::array<char, 4> clear = {0, 0, 0, 0};
    // With the centre at (size - 1) / 2 and size 96, the centre is 47.5 and the radius 48. Pixel
    // (47, 0) lies at about 0.99 of the radius and is filled, while corner (0, 0) lies at about
    // 1.40 and is clear.
    const double centre = (size - 1) / 2.0;
    const double radius = size / 2.0;

    std::string raw;
    for (int y = 0; y < size; ++y) {
        raw += '\0'; // filter: none
        for (int x = 0; x < size; ++x) {
            const double distance = std::hypot(x - centre, y - centre) / radius;
            // Distance is a fraction of the radius: above 1 transparent, strictly between 0.55 and
            // 0.7 the white ring, else the fill colour.
            const auto& pixel = distance > 1.0 ? clear : (distance > 0.55 && distance < 0.7 ? white : fill);
            raw.append(pixel.data(), pixel.size());
        }
    }

    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(size));
    appendBigEndian(header, static_cast<std::uint32_t>(size));
    header += "\x08\x06"; // 8 bits per channel, RGBA
    // Compression, filter and interlace method, all 0.
    header += std::string(3, '\0');

    std::string png = "\x89PNG\r\n\x1a\n";
    appendChunk(png, "IHDR", header);
    // For 96 pixels raw holds 96 × (1 + 4 × 96) = 36960 bytes, which fits one stored block.
    appendChunk(png, "IDAT", storedZlib(raw));
    appendChunk(png, "IEND", "");
    return png;
}

} // namespace nimbrel::server
