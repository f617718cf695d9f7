/*
 * Keeps the page route stack in C++ and tells the view how to follow it. Every operation except
 * pop and reset goes through change, which drops routes missing from the route table, updates
 * m_stack, then emits navigationRequested before stackChanged, so the view acts before
 * currentRoute and depth are reread.
 */
#include "shell/navigator.h"

#include "shell/log.h"

const std::vector<Navigator::Route>& Navigator::routeTable() {
    static const std::vector<Route> table{
        {kHomeRoute, QStringLiteral("home/HomePage.qml")},
        {kLoginRoute, QStringLiteral("login/LoginPage.qml")},
        {kServerListRoute, QStringLiteral("pages/ServerListPage.qml")},
        {kPayRoute, QStringLiteral("pages/PaymentPage.qml")},
        {kResourcesRoute, QStringLiteral("websites/Resources.qml")},
        {kAnswerRoute, QStringLiteral("pages/AnswerPage.qml")},
    };
    return table;
}

QStringList Navigator::routes() {
    QStringList paths;
    for (const Route& route : routeTable())
        paths.append(route.path);
    return paths;
}

QString Navigator::pageFile(const QString& route) const {
    for (const Route& entry : routeTable()) {
        if (entry.path == route)
            return entry.pageFile;
    }
    return {};
}

Navigator::Navigator(QObject* parent) : QObject(parent) {
}

bool Navigator::isKnown(const QString& route) const {
    // The start route "/" is not in the table, so pushing it is refused and logged.
    if (routes().contains(route))
        return true;
    logLine(QStringLiteral("unknown route ignored: ") + route);
    return false;
}

void Navigator::push(const QString& route) {
    // The lambda holds route by reference; change calls it before returning, while route still
    // lives.
    change(QStringLiteral("push"), route, [this, &route] { m_stack.append(route); });
}

void Navigator::replace(const QString& route) {
    change(QStringLiteral("replace"), route, [this, &route] { replaceTop(route); });
}

void Navigator::popAndPush(const QString& route) {
    // Same stack update as replace; only the op name the view receives differs.
    change(QStringLiteral("popAndPush"), route, [this, &route] { replaceTop(route); });
}

void Navigator::resetTo(const QString& route) {
    change(QStringLiteral("resetTo"), route, [this, &route] { m_stack = QStringList{route}; });
}

void Navigator::change(const QString& op, const QString& route, const std::function<void()>& update) {
    if (!isKnown(route))
        return;
    update();
    emit navigationRequested(op, route);
    emit stackChanged();
}

void Navigator::replaceTop(const QString& route) {
    if (!m_stack.isEmpty())
        m_stack.removeLast();
    m_stack.append(route);
}

void Navigator::pop() {
    // The bottom page stays: at depth one pop does nothing and emits no signal.
    if (m_stack.size() <= 1)
        return;
    m_stack.removeLast();
    emit navigationRequested(QStringLiteral("pop"), QString());
    emit stackChanged();
}

void Navigator::reset() {
    // Only stackChanged is emitted; the view gets no navigationRequested.
    m_stack = QStringList{kStartRoute};
    emit stackChanged();
}
