/*
 * Builds the storage and the outbox from the settings' data directory, the outbox in its "outbox"
 * subfolder.
 */
#include "services/account_server.h"

#include <utility>

namespace nimbrel::server {

AccountServer::AccountServer(ServerSettings settings, Clock clock, Log log)
    : m_settings(std::move(settings)), m_clock(std::move(clock)), m_log(std::move(log)),
      m_storage(m_settings.dataDir), m_outbox(m_settings.dataDir / "outbox", m_clock, m_log) {
}

} // namespace nimbrel::server
