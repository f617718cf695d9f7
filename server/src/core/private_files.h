#pragma once

#include <filesystem>
#include <string_view>

namespace nimbrel::server {

// The server's files hold addresses, password hashes, token digests, codes and line user ids:
// folders are 0700 and files 0600, given at creation so no one else can ever open them.

// Creates the folder with mode 0700 (missing parents as usual). An existing folder loses any group
// and other access. Throws std::filesystem::filesystem_error when it cannot.
void makePrivateDirectory(const std::filesystem::path& folder);

// Creates the folder with mode 0700 when it is missing; an existing one is left as it is.
void ensureDirectory(const std::filesystem::path& folder);

// Creates an empty file with mode 0600 unless the file exists.
void createPrivateFile(const std::filesystem::path& file);

// Takes group and other access away from an existing file (left so by an older server).
void narrowToOwner(const std::filesystem::path& file);

// Writes the whole content to a new file of mode 0600 in the same folder and renames it into place,
// so the file is never readable by others nor seen half-written. Throws std::runtime_error.
void writePrivateFile(const std::filesystem::path& file, std::string_view content);

} // namespace nimbrel::server
