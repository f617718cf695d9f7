/*
 * Backs the recommended-lines panel. Construction requests the line list, reads the stored
 * selection and subscribes to LineSelectEvent, so a choice made on the list page shows here too.
 * Each server reply replaces the kept LineSummary list. cards turns every summary into a LineCard
 * whose colours, elevation and mark text depend on isOn and on whether its id equals the selected
 * id. chooseCard refuses while connected; otherwise it moves the highlight, stores the line
 * selection and confirms with a toast. A change to isOn, the selection or the list emits
 * cardsChanged, so QML rebuilds the cards.
 */
#include "panels/recent_connection_state.h"

#include "backend/json_text.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "backend/vpn_service.h"
#include "lines/event_bus.h"
#include "lines/line_select_event.h"
#include "lines/line_selection.h"
#include "shell/app_paths.h"
#include "shell/app_services.h"
#include "shell/constants.h"
#include "shell/log.h"
#include "shell/toast.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kBlack = QColor::fromRgba(0xFF000000);
const QColor kGrey = QColor::fromRgba(0xFF9E9E9E);
const QColor kLightGrey = QColor::fromRgba(0xFFBDBDBD);
const QColor kGreen = QColor::fromRgba(0xFF4CAF50);
const QColor kYellow = QColor::fromRgba(0xFFFFEB3B);
const QColor kDarkYellow = QColor::fromRgba(0xFFF9A825);
const QColor kConnectedGreen = QColor::fromRgba(0xFF1ABB1D);
const QColor kShade = QColor::fromRgba(0x15000000);

const QString kFlagPlaceholder = QStringLiteral("assets/flags/placeholder.png");

// The flag is named after the line; a name that would reach outside the flags folder, or that has
// no picture, shows the placeholder.
QUrl flagFor(const QJsonValue& name) {
    // A non-string name gives empty text and fails plainName. A name such as "..", "a/b" or "C:x"
    // falls back to the placeholder even if a matching file exists; a plain name such as "Japan"
    // is used only when assets/flags/Japan.png exists.
    const QString text = name.toString();
    const bool plainName = name.isString() && !text.isEmpty() && text != QStringLiteral(".") &&
                           text != QStringLiteral("..") && !text.contains(QLatin1Char('/')) &&
                           !text.contains(QLatin1Char('\\')) && !text.contains(QLatin1Char(':')) &&
                           !text.contains(QChar(u'\0'));
    // The URL is built even for a rejected name, but it is returned only when plainName holds.
    const QUrl flag = AppPaths::assetUrl(QStringLiteral("assets/flags/") + text + QStringLiteral(".png"));
    if (plainName && QFileInfo::exists(flag.toLocalFile()))
        return flag;
    return AppPaths::assetUrl(kFlagPlaceholder);
}
} // namespace

RecentConnectionState::RecentConnectionState(QObject* parent) : QObject(parent) {
    getServerList();
    loadSelectedLine();
    // The event carries no data, so a choice made elsewhere is picked up by rereading the stored
    // id.
    AppServices::eventBus().subscribe<LineSelectEvent>(
        this, [this](const LineSelectEvent&) { loadSelectedLine(); });
}

void RecentConnectionState::setIsOn(bool isOn) {
    // An unchanged value returns early, so bindings are not re-evaluated and the cards are not
    // rebuilt for nothing.
    if (m_isOn == isOn)
        return;
    m_isOn = isOn;
    emit isOnChanged();
    emit cardsChanged();
}

QColor RecentConnectionState::headingColor() const {
    return m_isOn ? kGrayColor() : kLightGrey;
}

void RecentConnectionState::getServerList() {
    VpnService::getVpnLines(this, [this](const QJsonValue& data) { replaceServerList(data); });
}

void RecentConnectionState::replaceServerList(const QJsonValue& data) {
    // A reply that is not an array, such as an error payload, leaves the current cards as they
    // are.
    if (!data.isArray()) {
        logLine(QStringLiteral("line list is not a list; the panel keeps its cards"));
        return;
    }
    // A reply replaces the whole list, so overlapping refreshes never duplicate cards.
    QList<LineSummary> lines;
    for (const QJsonValue& element : data.toArray()) {
        // Unlike on the list page, a bad element is skipped and the lines after it are still
        // shown.
        if (!element.isObject()) {
            logLine(QStringLiteral("line entry is not an object; skipped"));
            continue;
        }
        const QJsonObject line = element.toObject();
        // Fields are kept as raw JSON values; a missing key is kept as an undefined value and
        // turned into text only when a card is built.
        lines.append({line.value(QStringLiteral("id")), line.value(QStringLiteral("lineName")),
                      line.value(QStringLiteral("lineRegion")), line.value(QStringLiteral("userCount")),
                      line.value(QStringLiteral("ssrAddress")), line.value(QStringLiteral("status"))});
    }
    m_serverList = lines;
    emit cardsChanged();
}

void RecentConnectionState::loadSelectedLine() {
    // With no stored id the selection stays as it was, which is empty at start, so no card is
    // highlighted.
    if (const std::optional<QString> stored = PreferenceStore::read(preference_key::selectedLineId))
        setSelectedId(*stored);
}

void RecentConnectionState::setSelectedId(const QString& id) {
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    emit selectedIdChanged();
    emit cardsChanged();
}

void RecentConnectionState::chooseCard(int index) {
    if (index < 0 || index >= m_serverList.size())
        return;
    const LineSummary line = m_serverList.at(index);
    Toast& toast = AppServices::toast();
    // Any toast already on screen is dismissed first, so the new message replaces it.
    toast.dismiss();
    if (m_isOn) {
        toast.showInfo(QStringLiteral("请先断开VPN以后再切换节点！"));
        return;
    }
    // The highlight moves before the choice is stored. The stored label joins name and region with
    // a dash, for example "Tokyo-Japan".
    setSelectedId(jsonText(line.id));
    storeLineSelection(jsonText(line.ssrAddress), jsonText(line.id),
                       jsonText(line.name) + QLatin1Char('-') + jsonText(line.region));
    toast.showSuccess(QStringLiteral("已为您切换至【") + jsonText(line.name) + QStringLiteral("】线路"));
}

QVariantList RecentConnectionState::cards() const {
    QVariantList list;
    list.reserve(m_serverList.size());
    for (const LineSummary& line : m_serverList)
        list.append(QVariant::fromValue(cardFor(line)));
    return list;
}

LineCard RecentConnectionState::cardFor(const LineSummary& line) const {
    // Ids are compared in their jsonText form, the same form chooseCard stores, so a card chosen
    // here matches its own stored id.
    const bool selected = jsonText(line.id) == m_selectedId;
    // A card counts as connected only when it is selected and the connection is on; while the
    // connection is off, no card is connected.
    const bool connected = m_isOn && selected;

    QColor cardColor;
    QColor labelColor;
    QColor userCountColor;
    if (m_isOn) {
        cardColor = selected ? kWhite : kShade;
        labelColor = selected ? kBlack : kGrayColor();
        userCountColor = selected ? kGreen : kGrayColor();
    } else {
        cardColor = selected ? kGrey : kDarkSurfaceColor();
        labelColor = kWhite;
        userCountColor = kYellow;
    }

    LineCard card;
    card.name = jsonText(line.name);
    card.region = jsonText(line.region);
    card.userCountText = QStringLiteral(" [ ") + jsonText(line.userCount) + QStringLiteral("人 ]");
    card.flagSource = flagFor(line.name);
    // Only a numeric status of exactly -1 marks the line abnormal; a string "-1" does not.
    card.abnormal = line.status.isDouble() && line.status.toDouble() == -1;
    card.selected = selected;
    card.connected = connected;
    card.cardColor = cardColor;
    // Only the connected card is raised.
    card.elevation = connected ? 3 : 0;
    card.labelColor = labelColor;
    card.userCountColor = userCountColor;
    card.markText = connected ? QStringLiteral("已连接") : QStringLiteral("连接");
    // There are three cases: the connected card gets the connected green, other cards get black
    // while the connection is on, and every card gets dark yellow while it is off.
    card.markColor = connected ? kConnectedGreen : (m_isOn ? kBlack : kDarkYellow);
    return card;
}
