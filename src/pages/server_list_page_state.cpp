/*
 * Holds the line list page's state. On construction it asks the VPN service for the lines, and the
 * reply is parsed into LineRecord entries one at a time, each append emitting linesChanged so QML
 * rereads rows. rows turns each record into a LineRow: the user count followed by 人, the name, and
 * the region after a dash. choose checks the connection state, stores the picked line and fires
 * LineSelectEvent, then pops the page and confirms with a toast.
 */
#include "pages/server_list_page_state.h"

#include "backend/vpn_service.h"
#include "connection/connection.h"
#include "lines/event_bus.h"
#include "lines/line_select_event.h"
#include "lines/line_selection.h"
#include "shell/app_services.h"
#include "shell/log.h"
#include "shell/navigator.h"
#include "shell/toast.h"

#include <QJsonArray>

ServerListPageState::ServerListPageState(QObject* parent) : QObject(parent) {
    loadLines();
}

void ServerListPageState::loadLines() {
    VpnService::getVpnLines(this, [this](const QJsonValue& data) { appendLines(data); });
}

void ServerListPageState::appendLines(const QJsonValue& data) {
    if (!data.isArray()) {
        logLine(QStringLiteral("line list is not a list; nothing to show"));
        return;
    }
    // Each accepted element is announced at once, so a list of three lines emits linesChanged
    // three times and logs the growing list after each one.
    for (const QJsonValue& element : data.toArray()) {
        std::optional<LineRecord> line =
            element.isObject() ? LineRecord::fromLine(element.toObject()) : std::nullopt;
        // A malformed line ends the loading; the lines before it stay listed.
        if (!line) {
            logLine(QStringLiteral("malformed line in the line list; the rest is not shown"));
            return;
        }
        m_lines.push_back(std::move(*line));
        emit linesChanged();
        logLine(linesText());
    }
}

// Builds a bracketed, comma-separated text of every record's JSON for the log; with no lines it
// gives "[]".
QString ServerListPageState::linesText() const {
    QStringList parts;
    for (const LineRecord& line : m_lines)
        parts.append(line.toJson());
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QVariantList ServerListPageState::rows() const {
    QVariantList rows;
    for (const LineRecord& line : m_lines) {
        // A missing user count leaves an empty prefix, so the row shows only 人.
        const QString userCount = line.userCount() ? QString::number(*line.userCount()) : QString();
        rows.append(QVariant::fromValue(
            LineRow{userCount + QStringLiteral("人"), line.name().value_or(QString()),
                    QStringLiteral(" - ") + line.region().value_or(QString()), line.tags()}));
    }
    return rows;
}

void ServerListPageState::choose(int index) {
    // An out-of-range index, such as one from a stale QML row, is ignored.
    if (index < 0 || index >= static_cast<int>(m_lines.size()))
        return;
    // A copy: popping the page destroys this state.
    const LineRecord line = m_lines.at(static_cast<std::size_t>(index));
    logLine(QStringLiteral("select node: ") + line.host().value_or(QString()));
    // While the connection is on, switching is refused: nothing is stored and the page stays open.
    if (AppServices::connection().isOn()) {
        AppServices::toast().showError(QStringLiteral("当前正在加速中，请先关闭加速！"));
        return;
    }
    // The selection is stored before the event fires, so a handler that rereads the stored choice
    // sees this line.
    storeLineSelection(line);
    AppServices::eventBus().fire(LineSelectEvent{});
    AppServices::navigator().pop();
    AppServices::toast().showSuccess(QStringLiteral("已为您切换至【") + line.name().value_or(QString()) +
                                     QStringLiteral("】加速节点"));
}

void ServerListPageState::logTag(const QString& tag) const {
    logLine(tag);
}
