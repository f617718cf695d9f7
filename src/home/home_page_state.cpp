/*
 * Backs the home page: the power button, the close and tray-quit paths, a periodic link check and
 * a start-up version check. Connecting reads the stored line id, asks the connection who holds the
 * core port, then requests the line's credentials and hands them to the connection. A watchdog
 * timer polls link data and switches off when the server says so. A close while connected asks for
 * confirmation, disconnects, and destroys the window after a delay.
 */
#include "home/home_page_state.h"

#include "backend/http_manager.h"
#include "backend/json_text.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "backend/provider_links.h"
#include "backend/vpn_service.h"
#include "build_settings.h"
#include "connection/core_port.h"
#include "connection/line_credentials.h"
#include "platform/url_launcher.h"
#include "shell/app_services.h"
#include "shell/dialog_kit.h"
#include "shell/log.h"
#include "shell/toast.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>

namespace {
const QString kClosing = QStringLiteral("关闭中...");

// The confirmed close while connected: clean up, then end the program a little later. The page may
// be gone by then (an expired login replaced it under the dialog); the clean-up does not need it.
void closeWhileConnected(Connection& connection, int closeDelayMs) {
    AppServices::toast().showInfo(kClosing);
    connection.disconnect(Connection::Reason::WindowClosing);
    // The dialog stays up meanwhile; the clean-up is not waited for.
    WindowControl* window = &AppServices::window();
    // The timer is parented to the window, so the callback is dropped if the window object goes
    // first; the page is not captured.
    QTimer::singleShot(closeDelayMs, window, [window] { window->destroy(); });
}
} // namespace

HomePageState::HomePageState(QObject* parent)
    : QObject(parent), m_connection(&AppServices::connection()), m_wasOn(m_connection->isOn()) {
    connect(&m_watchdog, &QTimer::timeout, this, &HomePageState::checkLink);
    connect(m_connection, &Connection::stateChanged, this, [this] {
        if (isOn() == m_wasOn)
            return;
        m_wasOn = isOn();
        emit isOnChanged();
    });
}

HomePageState::~HomePageState() {
    // Listeners are removed so the tray and the window stop calling into a destroyed page.
    AppServices::tray().removeListener(this);
    AppServices::window().removeListener(this);
    m_watchdog.stop();
}

void HomePageState::initialize() {
    checkVersion();
    startTimer();
    AppServices::window().setResizable(false);
    AppServices::tray().addListener(this);
    AppServices::window().addListener(this);
    // The close button now only reports "close"; onWindowEvent decides.
    AppServices::window().setPreventClose(true);
}

void HomePageState::pressPowerButton() {
    if (isOn())
        disconnectLine();
    else
        connectSelectedLine();
}

void HomePageState::connectSelectedLine() {
    const std::optional<QString> lineId = PreferenceStore::read(preference_key::selectedLineId);
    if (!lineId) {
        AppServices::toast().showError(QStringLiteral("请先选择加速线路！"));
        return;
    }
    // A port held by another program would leave the page "connected" with nothing working.
    if (!m_connection)
        return;
    // The port check answers later; the QPointer makes the callback do nothing if the page was
    // destroyed meanwhile.
    m_connection->findPortHolder(
        [page = QPointer<HomePageState>(this), lineId = *lineId](core_port::Holder holder) {
            if (!page)
                return;
            // Only a port held by another program stops the connect; a free port or one held by
            // our own core goes on to the credentials.
            if (holder == core_port::Holder::AnotherProgram) {
                logLine(QStringLiteral("Port 10809 is held by another program; not connecting."));
                AppServices::toast().showError(QStringLiteral("端口10809已被其他程序占用，无法连接"));
                return;
            }
            page->requestCredentials(lineId);
        });
}

void HomePageState::requestCredentials(const QString& lineId) {
    logLine(QStringLiteral("选择加速线路>>>>") + lineId);
    VpnService::v2rayInfo(lineId, this, [this](const QJsonObject& envelope) { onCredentials(envelope); });
}

void HomePageState::onCredentials(const QJsonObject& envelope) {
    // The reply holds the user id and the configuration: it stays out of the log.
    logLine(QStringLiteral("获取v2ray 详情信息"));
    const std::optional<LineCredentials> credentials = readLineCredentials(envelope);
    // Credentials that fail to parse are dropped, and nothing is shown to the user.
    if (credentials && m_connection)
        m_connection->connect(*credentials);
}

void HomePageState::disconnectLine() {
    AppServices::toast().showInfo(kClosing);
    logLine(kClosing);
    m_connection->disconnect(Connection::Reason::Toggled);
}

void HomePageState::startTimer() {
    // setWatchdogIntervalMs later changes the interval of this running timer as well.
    m_watchdog.start(m_watchdogIntervalMs);
}

void HomePageState::checkLink() {
    VpnService::linkData(this, [this](const QJsonValue& data) {
        const QJsonValue code = data.toObject().value(QLatin1String("code"));
        logLine(jsonText(data));
        logLine(jsonText(code));
        // Only the text "1" ends the link; the number 1 does not.
        if (code.isString() && code.toString() == QLatin1String("1") && isOn()) {
            logLine(QStringLiteral("关闭"));
            // While on, pressPowerButton always takes the disconnect branch.
            pressPowerButton();
        }
    });
}

void HomePageState::onWindowEvent(const QString& eventName) {
    if (eventName == QLatin1String("close")) {
        if (isOn()) {
            onCloseRequested();
        } else {
            logLine(QStringLiteral("未连接时关闭窗口"));
            AppServices::window().destroy();
        }
        logLine(QStringLiteral("关闭窗口"));
    }
    logLine(eventName);
}

void HomePageState::onCloseRequested() {
    AppServices::dialogs().confirm(QStringLiteral("确定退出吗？"), QString(), QStringLiteral("取消"),
                                   QStringLiteral("确定"), nullptr,
                                   [connection = m_connection, closeDelayMs = m_closeDelayMs] {
                                       if (connection)
                                           closeWhileConnected(*connection, closeDelayMs);
                                   });
}

void HomePageState::quitFromTray() {
    // The tray quit skips the confirmation that the close button asks for.
    if (isOn())
        closeWhileConnected(*m_connection, m_closeDelayMs);
    else
        AppServices::window().destroy();
}

void HomePageState::checkVersion() {
    AppServices::toast().showLoading(QStringLiteral("正在检查版本信息..."));
    AppServices::http().get(
        this, QStringLiteral("/windows/version"), QVariantMap(),
        [this](const QJsonObject& envelope) { onVersion(envelope); },
        [](const std::optional<QJsonObject>& failure) {
            // An empty failure only dismisses the loading toast; a failure with content also shows
            // an error.
            if (!failure) {
                AppServices::toast().dismiss();
                return;
            }
            logLine(QStringLiteral(
                "----------------------------->>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>"));
            AppServices::toast().dismiss();
            AppServices::toast().showError(QStringLiteral("检查版本失败！请联系管理员"));
        });
}

void HomePageState::onVersion(const QJsonObject& envelope) {
    AppServices::toast().dismiss();
    logLine(QStringLiteral("版本信息：") + jsonText(envelope));
    const QJsonValue dataValue = envelope.value(QLatin1String("data"));
    if (!dataValue.isObject())
        return;
    const QJsonObject data = dataValue.toObject();
    // Each of these is text or null; anything else ends the handling at that member.
    const QJsonValue contact = data.value(QLatin1String("contact"));
    if (contact.isString())
        AppServices::providerLinks().contact = contact.toString();
    else if (!contact.isNull() && !contact.isUndefined())
        return;
    const QJsonValue website = data.value(QLatin1String("website"));
    if (website.isString())
        AppServices::providerLinks().website = website.toString();
    else if (!website.isNull() && !website.isUndefined())
        return;
    const QJsonValue version = data.value(QLatin1String("windowsVersion"));
    if (!version.isString() && !version.isNull() && !version.isUndefined())
        return;
    // A matching version means no prompt. A null or missing version still prompts: data
    // {"windowsVersion": null} shows the update dialog.
    if (version.isString() && version.toString() == QLatin1String(build_settings::appVersion))
        return;
    // A missing or non-text windowsContent gives an empty dialog body.
    const QString content = data.value(QLatin1String("windowsContent")).toString();
    AppServices::dialogs().single(QString(), content, QStringLiteral("更新"), [] {
        // The website is read when the button is pressed, so a value stored later still applies.
        AppServices::urlLauncher().openUrl(AppServices::providerLinks().website);
    });
}

void HomePageState::setWatchdogIntervalMs(int ms) {
    m_watchdogIntervalMs = ms;
    // QTimer::setInterval restarts a running timer with the new interval and only stores it on a
    // stopped one.
    m_watchdog.setInterval(ms);
    emit timingChanged();
}

void HomePageState::setCloseDelayMs(int ms) {
    // A confirm dialog already open keeps the delay it captured when it was opened.
    m_closeDelayMs = ms;
    emit timingChanged();
}
