#pragma once

#include "storage/database.h"

namespace nimbrel::server {

// Creates the tables of a new file or brings an older file up to date (PRAGMA user_version).
void migrateSchema(Database& database);

[[nodiscard]] int schemaVersion(Database& database);

// The version migrateSchema brings a file to.
[[nodiscard]] int currentSchemaVersion();

} // namespace nimbrel::server
