#pragma once

#include "backend/global_config.h"
#include "backend/http_manager.h"
#include "backend/preference_store.h"
#include "connection/connection.h"
#include "connection/proxy_journal.h"
#include "shell/app_paths.h"
#include "shell/app_services.h"
#include "support/recording_system_proxy.h"
#include "support/recording_url_launcher.h"
#include "support/scripted_server.h"
#include "support/standing_core.h"
#include "unit/port10809_lock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What the home page state tests share: a scripted account server behind the one HttpManager, a
// private preference store, a base directory of their own, a fresh connection per case with short
// delays, and recorded proxy changes and URLs. Connecting looks at port 10809, so the fixture holds
// the port's lock.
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
        QVERIFY(m_configHome.isValid());
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
        QVERIFY(m_server.listen());
        GlobalConfig::baseUrl = m_server.baseUrl() + QStringLiteral("/ssr");
        QCOMPARE(HttpManager::getInstance().baseUrl(), GlobalConfig::baseUrl);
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
        GlobalConfig::reset();
        GlobalConfig::baseUrl = m_server.baseUrl() + QStringLiteral("/ssr");
        auto proxy = std::make_unique<RecordingSystemProxy>();
        m_proxy = proxy.get();
        AppServices::setSystemProxy(std::move(proxy));
        m_launcher = RecordingUrlLauncher::install();
        m_base = std::make_unique<QTemporaryDir>();
        QVERIFY(m_base->isValid());
        AppPaths::setBaseDirectory(m_base->path());
        PreferenceStore::remove(GlobalConfig::selectedLineIdKey);
    }

    ScriptedServer& server() { return m_server; }
    Connection& connection() { return *m_connection; }
    RecordingSystemProxy& proxy() { return *m_proxy; }
    RecordingUrlLauncher& launcher() { return *m_launcher; }
    QString basePath(const QString& relative) const { return m_base->filePath(relative); }
    QString baseDirectory() const { return m_base->path(); }

    void setEnvelope(const QByteArray& path, const QJsonObject& data, int statusCode = 200) {
        QJsonObject envelope{{"statusCode", statusCode}, {"statusText", "ok"}, {"data", data}};
        m_server.setJson(path, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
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

private:
    Port10809Lock m_portLock;
    QPointer<Connection> m_connection;
    QTemporaryDir m_configHome;
    ScriptedServer m_server;
    RecordingSystemProxy* m_proxy = nullptr;
    RecordingUrlLauncher* m_launcher = nullptr;
    std::unique_ptr<QTemporaryDir> m_base;
};
