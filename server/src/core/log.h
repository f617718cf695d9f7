#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace nimbrel::server {

// Plain console lines. Callers never hand it passwords, tokens, codes or user ids.
class Log {
public:
    using Sink = std::function<void(std::string_view line)>;

    explicit Log(Sink sink);

    // Standard output, one line at a time, flushed so scripts can follow it.
    [[nodiscard]] static Log console();

    void line(std::string_view text) const;

private:
    std::shared_ptr<const Sink> m_sink;
};

} // namespace nimbrel::server
