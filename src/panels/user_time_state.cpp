/*
 * Holds the subscription-time panel's state. getTime asks the VPN service for the due date and
 * keeps its text, which holds the loading text until a reply arrives, and dueDateLine trims that
 * text for display. isOn, set by the home page, picks between the connected and disconnected
 * colours.
 */
#include "panels/user_time_state.h"

#include "backend/json_text.h"
#include "backend/vpn_service.h"
#include "shell/app_services.h"
#include "shell/constants.h"
#include "shell/log.h"
#include "shell/navigator.h"

UserTimeState::UserTimeState(QObject* parent) : QObject(parent) {
}

QString UserTimeState::dueDateLineFor(const QString& timeText) {
    // left returns the whole text when it is shorter than the limit. The 16-character loading text
    // keeps only its first 11 characters, 获取中 and eight full stops, before the suffix.
    return timeText.left(kShownCharacters) + QStringLiteral(" 到期");
}

void UserTimeState::setIsOn(bool isOn) {
    if (m_isOn == isOn)
        return;
    m_isOn = isOn;
    emit isOnChanged();
}

QColor UserTimeState::headingColor() const {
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
    VpnService::dueDate(this, [this](const QJsonValue& data) {
        const QString text = jsonText(data);
        logLine(QStringLiteral("haveTime>>>>>>>>>>") + text);
        // An identical reply emits nothing, so a refresh that brings the same date causes no
        // redraw.
        if (m_timeText == text)
            return;
        m_timeText = text;
        emit timeTextChanged();
    });
}

void UserTimeState::openRecharge() {
    AppServices::navigator().push(Navigator::kPayRoute);
}
