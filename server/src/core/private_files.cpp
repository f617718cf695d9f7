/*
 * Creates the server's folders and files with owner-only modes from the start and narrows modes
 * that are already too open. createFolder serves both makePrivateDirectory, which also strips
 * group and other bits from a folder that already existed, and ensureDirectory, which leaves an
 * existing folder as it is. fail wraps an errno into a filesystem_error; writePrivateFile throws
 * runtime_error instead and removes its temporary file when it gives up.
 */
#include "core/private_files.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nimbrel::server {

namespace {

constexpr mode_t kOwnerOnly = 0700;
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kOthersAndGroup = 077;

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// True when the folder was made now.
bool createFolder(const std::filesystem::path& folder) {
    // Parents come from create_directories with its usual modes; only the last folder is made
    // 0700.
    if (folder.has_parent_path() && !folder.parent_path().empty()) {
        std::filesystem::create_directories(folder.parent_path());
    }
    if (::mkdir(folder.c_str(), kOwnerOnly) == 0) {
        return true;
    }
    const int error = errno;
    struct stat status {};
    // EEXIST on a directory means it was already there; EEXIST on a file or other entry is
    // reported as ENOTDIR.
    if (error != EEXIST || ::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        fail("cannot create folder", folder, error == EEXIST ? ENOTDIR : error);
    }
    return false;
}

} // namespace

void makePrivateDirectory(const std::filesystem::path& folder) {
    if (createFolder(folder)) {
        return;
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        fail("cannot read folder", folder, errno);
    }
    // Only the owner bits survive, so 0755 becomes 0700; a folder with no group or other bits is
    // not touched.
    if ((status.st_mode & kOthersAndGroup) != 0 &&
        ::chmod(folder.c_str(), status.st_mode & kOwnerOnly) != 0) {
        fail("cannot make folder private", folder, errno);
    }
}

void ensureDirectory(const std::filesystem::path& folder) {
    static_cast<void>(createFolder(folder));
}

void createPrivateFile(const std::filesystem::path& file) {
    // O_EXCL makes an existing file fail with EEXIST, so its content and mode stay as they are.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFile);
    if (descriptor >= 0) {
        ::close(descriptor);
        return;
    }
    if (errno != EEXIST) {
        fail("cannot create file", file, errno);
    }
}

void narrowToOwner(const std::filesystem::path& file) {
    struct stat status {};
    // lstat keeps a symlink from being followed; an entry that cannot be read, is not a regular
    // file or is already private is left alone.
    if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        (status.st_mode & kOthersAndGroup) == 0) {
        return;
    }
    if (::chmod(file.c_str(), status.st_mode & kOwnerOnly) != 0) {
        fail("cannot make file private", file, errno);
    }
}

void writePrivateFile(const std::filesystem::path& file, std::string_view content) {
    // mkstemp creates the file with mode 0600; the name never matches the files readers look for.
    std::string temporary = (file.parent_path() / ".tmp-XXXXXX").string();
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        throw std::runtime_error("could not create a file in " + file.parent_path().string());
    }
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t count = ::write(descriptor, content.data() + written, content.size() - written);
        // An interrupted write is retried; a zero or failed write ends the loop, and the size
        // check below catches the shortfall.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    const bool closed = ::close(descriptor) == 0;
    // A failed close counts as failure too; rename within one folder swaps the file in one step,
    // and on any failure the temporary file is removed.
    if (written != content.size() || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("could not write " + file.string());
    }
}

} // namespace nimbrel::server
