#pragma once

#include <QString>

#include <optional>

// The preference store: texts by key, kept across restarts. Synchronous; a written or removed
// value is visible to every later read at once, before it reaches the disk. The login token
// (preference_key::token) goes to the OS credential store instead of the preference file.
class PreferenceStore {
public:
    PreferenceStore() = delete;

    [[nodiscard]] static std::optional<QString> read(const QString& key);
    static void write(const QString& key, const QString& value);
    static void remove(const QString& key);
};
