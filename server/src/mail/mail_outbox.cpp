#include "mail/mail_outbox.h"

#include "core/private_files.h"
#include "crypto/secure_random.h"

#include <utility>

namespace nimbrel::server {

MailOutbox::MailOutbox(std::filesystem::path folder, Clock clock, Log log)
    : m_folder(std::move(folder)), m_clock(std::move(clock)), m_log(std::move(log)) {
    // Older servers made it readable by everyone.
    if (std::filesystem::is_directory(m_folder)) {
        makePrivateDirectory(m_folder);
    }
}

std::filesystem::path MailOutbox::send(std::string_view to, std::string_view subject, std::string_view body) {
    makePrivateDirectory(m_folder);
    const std::filesystem::path file =
        m_folder /
        ("mail-" + std::to_string(m_clock().time_since_epoch().count()) + "-" + randomHex(4) + ".txt");
    // The code inside is a secret: only its owner ever reads the file.
    writePrivateFile(file, "To: " + std::string(to) + "\nSubject: " + std::string(subject) + "\n\n" +
                               std::string(body));
    m_log.line("mail to " + std::string(to) + " written to " + file.string());
    return file;
}

} // namespace nimbrel::server
