#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpSocket>

// Looks at the machine the way a user's other programs would.

// Whether something accepts connections on 127.0.0.1:port.
inline bool portAccepts(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(200);
}

// A GNOME setting as gsettings prints it ("'manual'", "10809", ...).
inline QString gsettingsGet(const QString& schema, const QString& key) {
    QProcess process;
    process.start(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
