/*
 * Tests the two readers in proxy_setting_parse, which turn the desktop's stored proxy values into
 * a ProxySetting holding a manual flag, a host and a port. fromGsettingsListing parses GNOME's key
 * listing and returns nothing when there is no mode line. fromKdeValues takes KDE's proxy type and
 * HTTP proxy text and always returns a setting.
 */
#include "platform/linux/proxy_setting_parse.h"

#include <QTest>

namespace {
// Builds a GNOME listing around the given mode, HTTP host and port. It also adds HTTPS lines with
// a different host and port, so only the HTTP values are read, and "http enabled false", which
// does not affect the manual flag.
QByteArray gnomeListing(const QByteArray& mode, const QByteArray& host, const QByteArray& port) {
    return "org.gnome.system.proxy autoconfig-url ''\n"
           "org.gnome.system.proxy ignore-hosts ['localhost', '127.0.0.0/8', '::1']\n"
           "org.gnome.system.proxy mode " +
           mode +
           "\n"
           "org.gnome.system.proxy.http enabled false\n"
           "org.gnome.system.proxy.http host " +
           host + "\norg.gnome.system.proxy.http port " + port +
           "\n"
           "org.gnome.system.proxy.https host 'other.example'\n"
           "org.gnome.system.proxy.https port 443\n";
}
} // namespace

// Reading the desktop's proxy setting back from what its tools print.
class ProxySettingParseTest : public QObject {
    Q_OBJECT

private slots:
    void gsettingsListing_data() {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("ours") << gnomeListing("'manual'", "'127.0.0.1'", "10809") << true << true
                              << "127.0.0.1" << 10809;
        QTest::newRow("switched off, address kept")
            << gnomeListing("'none'", "'127.0.0.1'", "10809") << true << false << "127.0.0.1" << 10809;
        QTest::newRow("automatic") << gnomeListing("'auto'", "''", "0") << true << false << "" << 0;
        // Double quotes are accepted as well as single ones, and the backslash escape is undone.
        QTest::newRow("double quotes and an escape")
            << gnomeListing("\"manual\"", "\"it\\'s.example\"", "8080") << true << true << "it's.example"
            << 8080;
        // A port above 65535 becomes 0, but the setting as a whole is still readable.
        QTest::newRow("port out of range")
            << gnomeListing("'manual'", "'h'", "70000") << true << true << "h" << 0;
        QTest::newRow("CR LF line ends")
            << gnomeListing("'manual'", "'127.0.0.1'", "10809").replace("\n", "\r\n") << true << true
            << "127.0.0.1" << 10809;
        // A host without a mode line is not enough for a readable setting.
        QTest::newRow("no mode") << QByteArray("org.gnome.system.proxy.http host 'h'\n") << false << false
                                 << "" << 0;
        QTest::newRow("empty") << QByteArray() << false << false << "" << 0;
        QTest::newRow("garbage") << QByteArray("\x01\x02 \xff\n mode\n") << false << false << "" << 0;
    }

    void gsettingsListing() {
        QFETCH(QByteArray, listing);
        QFETCH(bool, readable);
        QFETCH(bool, manual);
        QFETCH(QString, host);
        QFETCH(int, port);
        const auto setting = proxy_setting_parse::fromGsettingsListing(listing);
        // When the listing is unreadable, nothing is returned, so the remaining fields are checked
        // only when a value exists.
        QCOMPARE(setting.has_value(), readable);
        if (!setting)
            return;
        QCOMPARE(setting->manual, manual);
        QCOMPARE(setting->host, host);
        QCOMPARE(int(setting->port), port);
    }

    void kdeValues_data() {
        QTest::addColumn<QString>("proxyType");
        QTest::addColumn<QString>("httpProxy");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // Type "1" means a manual proxy. The address may be written as a URL with a colon before
        // the port, as here with a space before the port, or without a scheme.
        QTest::newRow("ours") << "1"
                              << "http://127.0.0.1 10809" << true << "127.0.0.1" << 10809;
        QTest::newRow("URL form") << "1"
                                  << "http://proxy.example:3128" << true << "proxy.example" << 3128;
        QTest::newRow("no scheme") << "1"
                                   << "127.0.0.1 10809" << true << "127.0.0.1" << 10809;
        // Type "0" is not manual, but the address is still parsed.
        QTest::newRow("no proxy") << "0"
                                  << "http://127.0.0.1 10809" << false << "127.0.0.1" << 10809;
        // Nothing stored gives a non-manual setting with an empty host and port 0.
        QTest::newRow("nothing stored") << ""
                                        << "" << false << "" << 0;
    }

    void kdeValues() {
        QFETCH(QString, proxyType);
        QFETCH(QString, httpProxy);
        QFETCH(bool, manual);
        QFETCH(QString, host);
        QFETCH(int, port);
        const ProxySetting setting = proxy_setting_parse::fromKdeValues(proxyType, httpProxy);
        QCOMPARE(setting.manual, manual);
        QCOMPARE(setting.host, host);
        QCOMPARE(int(setting.port), port);
    }
};

QTEST_GUILESS_MAIN(ProxySettingParseTest)
#include "proxy_setting_parse_test.moc"
