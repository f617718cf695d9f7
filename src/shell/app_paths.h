#pragma once

#include <QString>
#include <QUrl>

// Files the client reads and writes beside its executable (assets/, connect/, link/).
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
};
