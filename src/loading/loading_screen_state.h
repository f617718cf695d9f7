#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The first page's state: runs server discovery when created, then moves on to "/home" or shows
// the failure view.
class LoadingScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)

public:
    explicit LoadingScreenState(QObject* parent = nullptr);

    [[nodiscard]] bool loadFailed() const { return m_loadFailed; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void contactUs();

signals:
    void loadFailedChanged();

private:
    void startLoading();
    void setLoadFailed(bool failed);

    bool m_loadFailed = false;
};
