#pragma once

#include "backend/account_server.h"
#include "backend/http_manager.h"
#include "connection/connection.h"
#include "connection/proxy_journal.h"
#include "shell/app_paths.h"
#include "shell/app_services.h"
#include "support/client_test_environment.h"
#include "support/recording_url_launcher.h"
#include "support/standing_core.h"
#include "support/test_user_folders.h"
#include "unit/port10809_lock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What the home page state tests share: the client test environment (a scripted account server
// reached directly, private preferences, the token in memory), a base directory and user folders of
// their own, a fresh connection per case with short delays, and recorded proxy changes and URLs.
// Connecting looks at port 10809, so the fixture holds the port's lock.
class HomeTestFixture {
public:
    ~HomeTestFixture() {
        // Stand-in cores still going end before the program does.
        delete m_connection.data();
        if (m_base)
            standing_core::end(m_base->path());
    }

    // Once per test program, before the first request.
    void setUpOnce() {
        QVERIFY(m_portLock.isHeld());
        QVERIFY(m_client.setUp(ClientTestEnvironment::Reach::Directly));
        QCOMPARE(AppServices::http().baseUrl(), AppServices::accountServer().baseUrl);
    }

    // Before each case: fresh UI services, flags, base directory and fakes.
    void setUp() {
        // The last case's connection ends its cores with it.
        delete m_connection.data();
        if (m_base)
            standing_core::end(m_base->path());
        // A note left by the last case would make the proxy look like ours.
        proxy_journal::remove();
        m_connection = new Connection(QCoreApplication::instance());
        m_connection->setStartDelayMs(20);
        m_connection->setPlaceholderDelayMs(100);
        AppServices::setConnection(m_connection);
        AppServices::resetUi();
        m_client.reset();
        m_client.installProxyRecorder();
        m_launcher = RecordingUrlLauncher::install();
        m_base = std::make_unique<QTemporaryDir>();
        QVERIFY(m_base->isValid());
        AppPaths::setBaseDirectory(m_base->path());
        m_user.reset();
        m_user = std::make_unique<TestUserFolders>();
        QVERIFY(m_user->isValid());
    }

    ScriptedServer& server() { return m_client.server(); }
    Connection& connection() { return *m_connection; }
    RecordingSystemProxy& proxy() { return m_client.proxy(); }
    RecordingUrlLauncher& launcher() { return *m_launcher; }
    QString basePath(const QString& relative) const { return m_base->filePath(relative); }
    QString baseDirectory() const { return m_base->path(); }

    void setEnvelope(const QByteArray& path, const QJsonObject& data, int statusCode = 200) {
        QJsonObject envelope{{"statusCode", statusCode}, {"statusText", "ok"}, {"data", data}};
        server().setJson(path, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    }

    // A core that keeps running, like one that started fine, until the next case.
    void installStandingCore() { QVERIFY(standing_core::install(m_base->path())); }

    // connect/ray as a shell script with the given body.
    void installCore(const QByteArray& scriptBody) {
        QVERIFY(QDir().mkpath(basePath("connect")));
        QFile core(basePath("connect/ray"));
        QVERIFY(core.open(QIODevice::WriteOnly | QIODevice::Truncate));
        core.write("#!/bin/sh\n" + scriptBody + "\n");
        core.close();
        QVERIFY(
            core.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    [[nodiscard]] QByteArray readBaseFile(const QString& relative) const {
        QFile file(basePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The files the client writes: "connect/config.json" (live) and "link/config.json" (the user's).
    [[nodiscard]] const TestUserFolders& user() const { return *m_user; }
    [[nodiscard]] QString userPath(const QString& relative) const { return m_user->path(relative); }
    [[nodiscard]] QByteArray readUserFile(const QString& relative) const { return m_user->read(relative); }

private:
    Port10809Lock m_portLock;
    QPointer<Connection> m_connection;
    ClientTestEnvironment m_client;
    RecordingUrlLauncher* m_launcher = nullptr;
    std::unique_ptr<QTemporaryDir> m_base;
    std::unique_ptr<TestUserFolders> m_user;
};
