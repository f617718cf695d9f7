#include "home/home_page_state.h"

#include "home/connection_ops.h"

HomePageState::HomePageState(QObject* parent) : QObject(parent) {
}

HomePageState::~HomePageState() = default;

void HomePageState::pressBtn() {
}
void HomePageState::initialize() {
}
void HomePageState::checkVersion() {
}
void HomePageState::startTimer() {
}
void HomePageState::killPort() {
    ::killPort();
}
void HomePageState::startProxy() {
    ::startProxy();
}
void HomePageState::stopProxy() {
    ::stopProxy();
}
void HomePageState::onWindowEvent(const QString&) {
}

void HomePageState::setWatchdogIntervalMs(int ms) {
    m_watchdogIntervalMs = ms;
    emit timingChanged();
}
void HomePageState::setCoreStartDelayMs(int ms) {
    m_coreStartDelayMs = ms;
    emit timingChanged();
}
void HomePageState::setPlaceholderDelayMs(int ms) {
    m_placeholderDelayMs = ms;
    emit timingChanged();
}
void HomePageState::setCloseDelayMs(int ms) {
    m_closeDelayMs = ms;
    emit timingChanged();
}
void HomePageState::setIsOn(bool on) {
    if (m_isOn == on)
        return;
    m_isOn = on;
    emit isOnChanged();
}
void HomePageState::connectRoad() {
}
void HomePageState::disconnectRoad() {
}
void HomePageState::onCredentials(const QJsonObject&) {
}
void HomePageState::checkLink() {
}
void HomePageState::onCloseRequested() {
}
void HomePageState::onVersion(const QJsonObject&) {
}
