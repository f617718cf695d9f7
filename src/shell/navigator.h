#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

// Named-route navigation that C++ code drives and the window's StackView follows.
// The navigator keeps the route stack itself, so it can be checked without a window.
class Navigator : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY stackChanged)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)

public:
    // The loading screen is the first page and has no route of its own.
    static inline const QString kStartRoute = QStringLiteral("/");
    static inline const QString kHomeRoute = QStringLiteral("/home");
    static inline const QString kLoginRoute = QStringLiteral("/login");
    static inline const QString kServerListRoute = QStringLiteral("/serverList");
    static inline const QString kPayRoute = QStringLiteral("/pay");
    static inline const QString kResourcesRoute = QStringLiteral("/resources");
    static inline const QString kAnswerRoute = QStringLiteral("/answer");

    // Every route with the page that shows it (a QML file beside Main.qml): the one table.
    struct Route {
        QString path;
        QString pageFile;
    };
    static const std::vector<Route>& routeTable();
    [[nodiscard]] static QStringList routes();

    explicit Navigator(QObject* parent = nullptr);

    Q_INVOKABLE void push(const QString& route);
    Q_INVOKABLE void replace(const QString& route);
    Q_INVOKABLE void popAndPush(const QString& route);
    Q_INVOKABLE void pop();
    // Every page goes; route is the only one left.
    void resetTo(const QString& route);

    // The QML file of a route, relative to Main.qml; empty for an unknown route.
    Q_INVOKABLE QString pageFile(const QString& route) const;

    [[nodiscard]] QString currentRoute() const { return m_stack.isEmpty() ? QString() : m_stack.last(); }
    [[nodiscard]] int depth() const { return static_cast<int>(m_stack.size()); }
    [[nodiscard]] const QStringList& stack() const { return m_stack; }

    // Back to a single start page (a new window, or a test's fresh start).
    void reset();

signals:
    // op is "push", "replace", "popAndPush", "resetTo" or "pop"; the view performs it.
    void navigationRequested(const QString& op, const QString& route);
    void stackChanged();

private:
    [[nodiscard]] bool isKnown(const QString& route) const;
    // Checks the route, applies update to the stack and tells the view.
    void change(const QString& op, const QString& route, const std::function<void()>& update);
    void replaceTop(const QString& route);

    QStringList m_stack{kStartRoute};
};
