#pragma once

#include <QString>
#include <QUrl>

// Where the client's files are: what it reads beside its executable (assets/, the shipped
// link/config.json, the core in connect/), which may be a folder every user shares and nobody may
// write, and what it writes in the user's own folders (the two core configurations).
class AppPaths {
public:
    AppPaths() = delete;

    // The directory of the running executable, trimmed of surrounding white space.
    [[nodiscard]] static QString baseDirectory();
    // Tests point the client at a directory of their own.
    static void setBaseDirectory(const QString& directory);

    // base directory + the given parts, joined with the platform's separator.
    [[nodiscard]] static QString join(std::initializer_list<QString> parts);
    [[nodiscard]] static QUrl assetUrl(const QString& relativePath);

    // The core beside the program: connect/ray (connect/ray.exe on Windows).
    [[nodiscard]] static QString coreExecutable();
    // The second configuration as shipped beside the program: the user's copy starts from it.
    [[nodiscard]] static QString shippedLinkConfig();

    // The live core configuration, in the user's runtime folder: Nimbrel/connect/config.json there.
    [[nodiscard]] static QString liveCoreConfig();
    // The user's own second configuration, in the user's data folder: Nimbrel/link/config.json.
    [[nodiscard]] static QString linkConfig();
};
