#pragma once

#include "backend/account_server.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "shell/app_services.h"
#include "support/memory_secret_store.h"
#include "support/recording_system_proxy.h"
#include "support/scripted_server.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

// The client's process-wide settings and services pointed at test doubles, in one place: its
// preferences in a folder of their own, the login token in memory, system-proxy changes recorded
// instead of made, and a scripted account server that the client reaches the way the test asks.
// One per test program, set up before the first preference or request of the process; reset()
// before each case puts back what a case may have changed.
class ClientTestEnvironment {
public:
    enum class Reach {
        // Requests go straight to the server. The start-up probe fails at once, so a loading
        // screen stays under the page a test opens.
        Directly,
        // The start-up probe finds the server among the five candidates, as at a real start.
        ByDiscovery,
    };

    // outsideRoot: a server of the test's own (scheme://host:port) instead of the scripted one.
    [[nodiscard]] bool setUp(Reach reach, const QString& outsideRoot = {}) {
        if (!m_config.isValid() || (outsideRoot.isEmpty() && !m_server.listen()))
            return false;
        m_root = outsideRoot.isEmpty() ? m_server.baseUrl() : outsideRoot;
        m_reach = reach;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        AppServices::setSecretStore(std::make_unique<MemorySecretStore>());
        installProxyRecorder();
        pointAtServer();
        return true;
    }

    // The settings back to their defaults, nothing found by discovery yet, no line chosen, no
    // proxy change recorded.
    void reset() {
        resetSettings();
        for (const QString& key :
             {preference_key::selectedLine, preference_key::selectedLineId, preference_key::selectedRegion})
            PreferenceStore::remove(key);
        m_proxy->calls.clear();
    }

    // The client's settings back to the build's, pointed at the server again as setUp() asked.
    void resetSettings() {
        AppServices::resetSettings();
        pointAtServer();
    }

    // A new recorder in place of the last one, reporting no proxy set.
    RecordingSystemProxy& installProxyRecorder() {
        auto proxy = std::make_unique<RecordingSystemProxy>();
        m_proxy = proxy.get();
        AppServices::setSystemProxy(std::move(proxy));
        return *m_proxy;
    }

    // The client's base URL for the server: every request path follows "/ssr".
    [[nodiscard]] QString clientBaseUrl() const { return m_root + QStringLiteral("/ssr"); }

    [[nodiscard]] ScriptedServer& server() { return m_server; }
    [[nodiscard]] const ScriptedServer& server() const { return m_server; }
    [[nodiscard]] RecordingSystemProxy& proxy() { return *m_proxy; }
    [[nodiscard]] const RecordingSystemProxy& proxy() const { return *m_proxy; }

    // An address on this machine where nothing listens.
    [[nodiscard]] static QString refusedUrl() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return {};
        return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    }

private:
    void pointAtServer() {
        AccountServer& server = AppServices::accountServer();
        if (m_reach == Reach::ByDiscovery) {
            server.candidates = QStringList(5, m_root);
            // What a new start uses until discovery has found the server.
            server.baseUrl = server.defaultBaseUrl();
            return;
        }
        server.probeLimits.connectTimeoutMs = 200;
        server.probeLimits.receiveTimeoutMs = 200;
        server.candidates = QStringList(5, refusedUrl());
        server.baseUrl = clientBaseUrl();
    }

    QTemporaryDir m_config;
    ScriptedServer m_server;
    QString m_root;
    Reach m_reach = Reach::Directly;
    RecordingSystemProxy* m_proxy = nullptr;
};
