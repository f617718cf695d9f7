/*
 * Escapes request-borne text byte by byte before it reaches a log sink, so each Log::line call
 * stays one readable console line. escapedForLog passes printable ASCII and well-formed UTF-8
 * through, asks utf8Sequence to validate each multi-byte sequence first, and uses hexEscape to
 * format every escape. The console sink serialises all writers with one process-wide mutex.
 */
#include "core/log.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <utility>

namespace nimbrel::server {

namespace {

// Length of the well-formed UTF-8 sequence at the start of text, or 0; its code point in codePoint.
std::size_t utf8Sequence(std::string_view text, char32_t& codePoint) {
    // The view must not be empty; escapedForLog only calls this with at below the text size.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t lowest = 0;
    // Leads C0, C1 and F5 upward are refused outright; C3 A9 gives length 2, then code point (3 <<
    // 6) | 0x29 = 0xE9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0u) != 0x80u) {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // The lowest bound refuses overlong forms, such as E0 80 80 encoding 0.
    return codePoint < lowest || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

std::string hexEscape(const char* format, unsigned value) {
    std::array<char, 16> text{};
    const int length = std::snprintf(text.data(), text.size(), format, value);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

} // namespace

std::string escapedForLog(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\\') {
            shown += "\\\\";
            ++at;
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += hexEscape("\\x%02X", byte);
            ++at;
        } else if (byte < 0x80) {
            shown += static_cast<char>(byte);
            ++at;
        } else {
            char32_t codePoint = 0;
            const std::size_t length = utf8Sequence(text.substr(at), codePoint);
            if (length == 0) {
                shown += hexEscape("\\x%02X", byte);
                ++at;
            } else if (codePoint <= 0x9F || codePoint == 0x2028 || codePoint == 0x2029) {
                shown += hexEscape("\\u%04X", static_cast<unsigned>(codePoint));
                at += length;
            } else {
                shown.append(text.substr(at, length));
                at += length;
            }
        }
    }
    return shown;
}

// The sink sits behind a shared pointer to const, so copies of a Log share one sink.
Log::Log(Sink sink) : m_sink(std::make_shared<const Sink>(std::move(sink))) {
}

Log Log::console() {
    return Log([](std::string_view text) {
        // One mutex shared by every console Log keeps lines from different threads whole.
        static std::mutex outputMutex;
        const std::scoped_lock lock(outputMutex);
        std::cout << text << std::endl;
    });
}

void Log::line(std::string_view text) const {
    (*m_sink)(escapedForLog(text));
}

} // namespace nimbrel::server
