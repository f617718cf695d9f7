#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace nimbrel::server {

// Plain console lines. Callers never hand it passwords, tokens, codes or user ids.
class Log {
public:
    using Sink = std::function<void(std::string_view line)>;

    explicit Log(Sink sink);

    // Standard output, one line at a time, flushed so scripts can follow it.
    [[nodiscard]] static Log console();

    // The text goes out escaped (escapedForLog): whatever a request carried, it stays one line.
    void line(std::string_view text) const;

private:
    std::shared_ptr<const Sink> m_sink;
};

// The text with everything that could break or restyle a console line made visible: control
// characters (C0, DEL, C1), the Unicode line and paragraph separators and bytes that are not UTF-8
// become \xNN or \uNNNN, and a backslash becomes \\ so an escape cannot be forged.
[[nodiscard]] std::string escapedForLog(std::string_view text);

} // namespace nimbrel::server
