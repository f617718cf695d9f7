#pragma once

#include "home/home_page_state.h"
#include "shell/app_paths.h"
#include "shell/app_services.h"
#include "support/client_test_environment.h"
#include "support/file_tree.h"
#include "support/standing_core.h"
#include "support/test_user_folders.h"
#include "support/ui_harness.h"
#include "ui/home_fakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What the home page and the line list need around them in a UI test: the client test environment
// (a scripted account server found by discovery, private preferences, the token in memory, a
// recording system proxy), the assets in a directory of their own with a stand-in core that keeps
// running, and user folders of its own for what the client writes.
class HomeUiEnvironment {
public:
    ~HomeUiEnvironment() { static_cast<void>(standing_core::release(m_base.path())); }

    static inline const QByteArray kLinesPath = "/ssr/ssr-line/lines";
    static inline const QByteArray kLines = R"([
        {"id":1,"lineName":"香港","lineRegion":"HK","userCount":12,"ssrAddress":"hk.example","status":1,"tags":"快,稳"},
        {"id":2,"lineName":"日本","lineRegion":"JP","userCount":8,"ssrAddress":"jp.example","status":-1,"tags":"a"},
        {"id":3,"lineName":"韩国","lineRegion":"KR","userCount":5,"ssrAddress":"kr.example","status":0,"tags":""}
    ])";

    static QByteArray envelope(const QByteArray& data) {
        return R"({"statusCode":200,"statusText":"ok","data":)" + data + "}";
    }

    static QByteArray credentialsPath(const QByteArray& lineId) {
        return "/ssr/ssr-line/v2rayWinInfo/" + lineId;
    }

    // Once per test program, before any window.
    [[nodiscard]] bool setUp() {
        if (!m_base.isValid() || !m_user.isValid() ||
            !m_client.setUp(ClientTestEnvironment::Reach::ByDiscovery))
            return false;
        if (!copyTree(QCoreApplication::applicationDirPath() + QStringLiteral("/assets"),
                      m_base.path() + QStringLiteral("/assets")) ||
            !QFileInfo::exists(m_base.path() + QStringLiteral("/assets/map.png")))
            return false;
        AppPaths::setBaseDirectory(m_base.path());
        return true;
    }

    // Before each case: nothing chosen, not connected, no core run going, the default answers.
    [[nodiscard]] bool reset() {
        // The last case's connection ends its cores with it.
        delete m_connection.data();
        m_connection = new Connection(QCoreApplication::instance());
        AppServices::setConnection(m_connection);
        if (!standing_core::release(m_base.path()) || !standing_core::install(m_base.path()))
            return false;
        m_client.reset();
        ScriptedServer& server = m_client.server();
        server.setJson("/ssr/app/version", envelope("{}"));
        server.setJson("/ssr/windows/version", envelope(R"({"windowsVersion":"0.0.5"})"));
        server.setJson("/ssr/ssr-user/dueDate", envelope(R"("2031-01-01 00:00:00")"));
        server.setJson("/ssr/ssr-user/linkData", envelope(R"({"code":"0"})"));
        server.setJson(kLinesPath, envelope(kLines));
        for (const char* id : {"1", "2", "3"}) {
            server.setJson(credentialsPath(id),
                           envelope(R"({"ip":"127.0.0.1","port":"1","userId":"c-b-d-a-e","type":"vmess",)"
                                    R"("data":"{\"outbounds\":[{\"id\":\"tmpUserId\"}]}"})"));
        }
        return true;
    }

    // The window with the home page shown and its first line list arrived.
    [[nodiscard]] std::unique_ptr<UiHarness> openHome() const {
        auto ui = std::make_unique<UiHarness>();
        if (!ui->waitForPage(QStringLiteral("HomePage"), 10000))
            return nullptr;
        if (!QTest::qWaitFor([&] { return ui->find(QStringLiteral("lineCard2")) != nullptr; }, 5000))
            return nullptr;
        if (!waitUntilSettled(*ui))
            return nullptr;
        return ui;
    }

    // Until the page transition has ended, so a screenshot shows one page.
    [[nodiscard]] static bool waitUntilSettled(const UiHarness& ui) {
        QQuickItem* stack = ui.find(QStringLiteral("stack"));
        return stack && QTest::qWaitFor([&] { return !stack->property("busy").toBool(); }, 5000);
    }

    [[nodiscard]] static HomePageState* homeState(const UiHarness& ui) {
        QQuickItem* home = ui.find(QStringLiteral("HomePage"));
        return home ? home->findChild<HomePageState*>() : nullptr;
    }

    // Presses the power button and waits for the connected state.
    [[nodiscard]] static bool connect(const UiHarness& ui) {
        HomePageState* state = homeState(ui);
        if (!state || state->isOn())
            return false;
        UiHarness::click(ui.find(QStringLiteral("powerButton")));
        return QTest::qWaitFor([&] { return state->isOn(); }, 5000);
    }

    // The real core in place of the stand-in, until the next reset.
    [[nodiscard]] bool installRealCore() const {
        const QString core = m_base.filePath(QStringLiteral("connect/ray"));
        return QFile::remove(core) &&
               QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/connect/ray"), core);
    }
    [[nodiscard]] QString corePath() const { return m_base.filePath(QStringLiteral("connect/ray")); }

    // The stand-in core of the running connection ends on its own.
    void endCore() const { standing_core::end(m_base.path()); }

    [[nodiscard]] ScriptedServer& server() { return m_client.server(); }
    [[nodiscard]] const RecordingSystemProxy& proxy() const { return m_client.proxy(); }

private:
    QTemporaryDir m_base;
    TestUserFolders m_user;
    ClientTestEnvironment m_client;
    QPointer<Connection> m_connection;
};
