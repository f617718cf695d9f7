#pragma once

#include <QString>

// The user's own folders for what the client writes: never beside the program, which may be shared
// by every user of the machine and not writable by any of them.
namespace user_folders {

// For files that live as long as the login session: $XDG_RUNTIME_DIR (or Qt's private stand-in) on
// Linux, else the data folder; %LOCALAPPDATA% on Windows.
[[nodiscard]] QString runtimeFolder();

// For files that stay: $XDG_DATA_HOME (~/.local/share) on Linux, %LOCALAPPDATA% on Windows.
[[nodiscard]] QString dataFolder();

// Creates the folder and its missing parents readable by the user only (0700), and narrows the
// folder itself when it is wider. On Windows the user's own profile folders already keep others out.
// false when it can not be made so.
[[nodiscard]] bool makePrivate(const QString& folder);

} // namespace user_folders
