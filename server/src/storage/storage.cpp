#include "storage/storage.h"

#include "core/private_files.h"
#include "lines/line_inventory.h"
#include "storage/schema.h"

namespace nimbrel::server {

namespace {

std::filesystem::path preparedFileIn(const std::filesystem::path& dataDir) {
    makePrivateDirectory(dataDir);
    const std::filesystem::path file = Storage::fileIn(dataDir);
    // Older servers left these readable by everyone. SQLite gives a new journal or shared-memory
    // file the main file's mode.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        narrowToOwner(file.string() + suffix);
    }
    return file;
}

} // namespace

Storage::Storage(const std::filesystem::path& dataDir) : m_database(preparedFileIn(dataDir)) {
    migrateSchema(m_database);
    Transaction transaction(m_database);
    if (m_lines.isEmpty()) {
        for (const Line& line : seedLines()) {
            m_lines.insert(line);
        }
    }
    transaction.commit();
}

std::filesystem::path Storage::fileIn(const std::filesystem::path& dataDir) {
    return dataDir / "nimbrel.sqlite3";
}

} // namespace nimbrel::server
