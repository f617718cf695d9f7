#include "core/log.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace nimbrel::server {

Log::Log(Sink sink) : m_sink(std::make_shared<const Sink>(std::move(sink))) {
}

Log Log::console() {
    return Log([](std::string_view text) {
        static std::mutex outputMutex;
        const std::scoped_lock lock(outputMutex);
        std::cout << text << std::endl;
    });
}

void Log::line(std::string_view text) const {
    (*m_sink)(text);
}

} // namespace nimbrel::server
