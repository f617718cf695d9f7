#pragma once

#include "core/clock.h"
#include "core/log.h"

#include <filesystem>
#include <string_view>

namespace nimbrel::server {

// Stands in for a mail server: every mail becomes one text file in the outbox folder, and the
// console names the file (never its content, which may hold a code).
class MailOutbox {
public:
    MailOutbox(std::filesystem::path folder, Clock clock, Log log);

    // Returns the file written. Its name comes from the time and random digits, never from the input.
    std::filesystem::path send(std::string_view to, std::string_view subject, std::string_view body);

    [[nodiscard]] const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    Clock m_clock;
    Log m_log;
};

} // namespace nimbrel::server
