#pragma once

#include "shell/dialog_kit.h"
#include "shell/navigator.h"
#include "shell/toast.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The shell's services as QML sees them: App.toast, App.dialogs, App.navigator.
class AppBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(Toast* toast READ toast CONSTANT)
    Q_PROPERTY(DialogKit* dialogs READ dialogs CONSTANT)
    Q_PROPERTY(Navigator* navigator READ navigator CONSTANT)

public:
    static AppBridge* create(QQmlEngine*, QJSEngine*);

    [[nodiscard]] Toast* toast() const;
    [[nodiscard]] DialogKit* dialogs() const;
    [[nodiscard]] Navigator* navigator() const;
    // file URL of an asset beside the program, e.g. "assets/tovik.png"
    Q_INVOKABLE QUrl asset(const QString& relativePath) const;
    Q_INVOKABLE bool assetExists(const QString& relativePath) const;

private:
    AppBridge() = default;
};
