/*
 * Installs a process-wide Qt message handler for its lifetime that copies QML and JavaScript
 * warnings into a list and then passes every message on to the handler it replaced, or to stderr.
 * The static pointer selects the one active catcher, and the destructor puts the previous handler
 * back.
 */
#pragma once

#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

// Collects the warnings of the QML engine (they name a .qml file and line, or come from its
// categories) while it lives; everything is still printed as before.
class QmlWarningCatcher {
public:
    QmlWarningCatcher() {
        s_current = this;
        m_previous = qInstallMessageHandler(&QmlWarningCatcher::handle);
    }
    ~QmlWarningCatcher() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QmlWarningCatcher(const QmlWarningCatcher&) = delete;
    QmlWarningCatcher& operator=(const QmlWarningCatcher&) = delete;

    [[nodiscard]] const QStringList& warnings() const { return m_warnings; }

    [[nodiscard]] static bool isQmlWarning(const QString& text) {
        // Matches a .qml file followed by a line number, such as Main.qml:12, or a JavaScript
        // TypeError or ReferenceError anywhere in the text.
        static const QRegularExpression pattern(QStringLiteral(R"(\.qml:\d+|TypeError|ReferenceError)"));
        return pattern.match(text).hasMatch();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        QmlWarningCatcher* catcher = s_current;
        if (!catcher)
            return;
        const QString category = QString::fromLatin1(context.category ? context.category : "");
        // Debug and info messages are not kept, even from the qml or js category.
        if (type != QtDebugMsg && type != QtInfoMsg &&
            (category == QLatin1String("qml") || category == QLatin1String("js") || isQmlWarning(text)))
            catcher->m_warnings.append(text);
        if (catcher->m_previous)
            catcher->m_previous(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(text));
    }

    static inline QmlWarningCatcher* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_warnings;
};
