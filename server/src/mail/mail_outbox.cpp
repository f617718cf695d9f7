#include "mail/mail_outbox.h"

#include "crypto/secure_random.h"

#include <fstream>
#include <stdexcept>
#include <utility>

namespace nimbrel::server {

MailOutbox::MailOutbox(std::filesystem::path folder, Clock clock, Log log)
    : m_folder(std::move(folder)), m_clock(std::move(clock)), m_log(std::move(log)) {
}

std::filesystem::path MailOutbox::send(std::string_view to, std::string_view subject, std::string_view body) {
    std::filesystem::create_directories(m_folder);
    const std::filesystem::path file =
        m_folder /
        ("mail-" + std::to_string(m_clock().time_since_epoch().count()) + "-" + randomHex(4) + ".txt");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "To: " << to << "\nSubject: " << subject << "\n\n" << body;
        if (!out.flush()) {
            throw std::runtime_error("could not write " + file.string());
        }
    }
    // The code inside is a secret: only its owner reads the file.
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    m_log.line("mail to " + std::string(to) + " written to " + file.string());
    return file;
}

} // namespace nimbrel::server
