/*
 * Runs a V2Ray line server as a child process on a free loopback port. start() writes a VMess-in,
 * freedom-out configuration for the user id into a temporary directory, launches /usr/bin/v2ray
 * with it, and waits until the port accepts connections. clientTemplate() gives the matching
 * client configuration for that port. The destructor kills a server still running.
 */
#include "support/line_server.h"

#include "support/desktop_probes.h"

#include <QFile>
#include <QTcpServer>
#include <QTest>

// The probe closes on return, so the port is free only until something else binds it.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

LineServer::LineServer(const QString& userId) : m_userId(userId) {
}

// The process is killed outright and then waited for, so no server outlives the object.
LineServer::~LineServer() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool LineServer::start() {
    m_port = freeLoopbackPort();
    if (m_port == 0 || !m_dir.isValid())
        return false;
    QFile config(m_dir.filePath(QStringLiteral("line.json")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // %1 becomes the chosen port and %2 the user id.
    config.write(QStringLiteral(R"({
  "log": {"loglevel": "warning"},
  "inbounds": [{"listen": "127.0.0.1", "port": %1, "protocol": "vmess",
    "settings": {"clients": [{"id": "%2", "alterId": 0}]}}],
  "outbounds": [{"protocol": "freedom", "settings": {}}]
})")
                     .arg(m_port)
                     .arg(m_userId)
                     .toUtf8());
    config.close();
    // Errors go to the test's own stderr, and the server's stdout is discarded.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("/usr/bin/v2ray"), {QStringLiteral("-config"), config.fileName()});
    // Started is not enough: the wait lasts up to 20 s more until the port actually accepts a
    // connection.
    return m_process.waitForStarted(10000) && QTest::qWaitFor([this] { return portAccepts(m_port); }, 20000);
}

// Only the port is filled in; "tmpUserId" stays literal in the text.
QString LineServer::clientTemplate() const {
    return QStringLiteral(R"({
  "log": {"loglevel": "warning"},
  "inbounds": [{"tag": "http-in", "listen": "127.0.0.1", "port": 10809, "protocol": "http", "settings": {}}],
  "outbounds": [{"tag": "proxy", "protocol": "vmess", "settings": {"vnext": [{"address": "127.0.0.1",
    "port": %1, "users": [{"id": "tmpUserId", "alterId": 0, "security": "auto"}]}]}}]
})")
        .arg(m_port);
}
