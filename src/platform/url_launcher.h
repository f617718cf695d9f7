#pragma once

#include <QString>

// Opens web addresses in the default browser. Only http and https are opened: an address from a
// server must never start a local program or open a file.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // false when the address was refused or could not be opened.
    virtual bool openUrl(const QString& address);

    [[nodiscard]] static bool isWebAddress(const QString& address);

protected:
    virtual bool openInBrowser(const QString& address);
};
