/*
 * Holds the due-date text and the on/off look of the user time card: colors depend on isOn, and
 * getTime() fetches the due date and emits timeTextChanged only when the text differs.
 */
#include "views/user_time_state.h"

#include "app/app_services.h"
#include "app/constants.h"
#include "app/log.h"
#include "app/navigator.h"
#include "service/vpn_service.h"
#include "utils/json_text.h"

UserTimeState::UserTimeState(QObject* parent) : QObject(parent) {
}

QString UserTimeState::dueDateLineFor(const QString& timeText) {
    // QString::left keeps a text shorter than kShownCharacters whole.
    return timeText.left(kShownCharacters) + QStringLiteral(" 到期");
}

void UserTimeState::setIsOn(bool isOn) {
    // Equal values emit nothing, so bound colors are not re-read needlessly.
    if (m_isOn == isOn)
        return;
    m_isOn = isOn;
    emit isOnChanged();
}

QColor UserTimeState::headingColor() const {
    // Every color but the fill switches with isOn; the fill stays the same in both states.
    return m_isOn ? kGrayColor() : QColor::fromRgba(0xFFBDBDBD);
}

QColor UserTimeState::cardColor() const {
    return m_isOn ? QColor(Qt::white) : kDarkSurfaceColor();
}

QColor UserTimeState::textColor() const {
    return m_isOn ? QColor(Qt::black) : QColor(Qt::white);
}

QColor UserTimeState::trackColor() const {
    return m_isOn ? QColor(Qt::black) : QColor(Qt::white);
}

QColor UserTimeState::fillColor() const {
    return QColor::fromRgba(0xFFFDD835);
}

void UserTimeState::getTime() {
    // The reply callback is bound to this state, and an unchanged text emits nothing.
    VpnService::dueDate(this, [this](const QJsonValue& data) {
        const QString text = jsonText(data);
        logLine(QStringLiteral("haveTime>>>>>>>>>>") + text);
        if (m_timeText == text)
            return;
        m_timeText = text;
        emit timeTextChanged();
    });
}

void UserTimeState::openRecharge() {
    // Opens the pay page on top of the current page.
    AppServices::navigator().push(Navigator::kPayRoute);
}
