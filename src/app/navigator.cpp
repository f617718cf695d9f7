/*
 * Keeps the stack of page routes the QML view shows and accepts only routes from a fixed list,
 * logging and ignoring any other. Each change updates the stack, emits navigationRequested with
 * the operation name for the view to carry out, then emits stackChanged. replace and popAndPush
 * change the stack the same way and differ only in the operation name.
 */
#include "app/navigator.h"

#include "app/log.h"

const QStringList& Navigator::routes() {
    static const QStringList all{QStringLiteral("/home"),      QStringLiteral("/login"),
                                 QStringLiteral("/serverList"), QStringLiteral("/pay"),
                                 QStringLiteral("/resources"), QStringLiteral("/answer")};
    return all;
}

Navigator::Navigator(QObject* parent) : QObject(parent) {}

bool Navigator::isKnown(const QString& route) const {
    if (routes().contains(route))
        return true;
    logLine(QStringLiteral("unknown route ignored: ") + route);
    return false;
}

void Navigator::push(const QString& route) {
    if (!isKnown(route))
        return;
    m_stack.append(route);
    emit navigationRequested(QStringLiteral("push"), route);
    emit stackChanged();
}

void Navigator::replace(const QString& route) {
    if (!isKnown(route))
        return;
    // On an empty stack this acts as a push.
    if (!m_stack.isEmpty())
        m_stack.removeLast();
    m_stack.append(route);
    emit navigationRequested(QStringLiteral("replace"), route);
    emit stackChanged();
}

void Navigator::popAndPush(const QString& route) {
    if (!isKnown(route))
        return;
    if (!m_stack.isEmpty())
        m_stack.removeLast();
    m_stack.append(route);
    emit navigationRequested(QStringLiteral("popAndPush"), route);
    emit stackChanged();
}

void Navigator::pop() {
    // The bottom route is never popped, so the stack keeps at least one entry.
    if (m_stack.size() <= 1)
        return;
    m_stack.removeLast();
    emit navigationRequested(QStringLiteral("pop"), QString());
    emit stackChanged();
}

void Navigator::reset() {
    // Resets to the start route and emits only stackChanged, with no navigationRequested.
    m_stack = QStringList{kStartRoute};
    emit stackChanged();
}
