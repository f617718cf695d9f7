#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>

// One run of the bundled core (connect/ray run): started after a delay, its output drained and
// checked as UTF-8, its exit code logged. Nobody keeps it: the object deletes itself once the
// process has ended, and disconnecting finds the core again by its port.
class CoreProcess : public QObject {
    Q_OBJECT

public:
    struct Timing {
        int startDelayMs = 1000;
        // From the moment the process exists until its configuration is replaced by the placeholder.
        int placeholderDelayMs = 3000;
    };

    // Starts a run and returns at once. ended (may be empty) is called once the run is over, whether
    // the core exited, crashed or never started, unless watcher is gone by then.
    static void start(const Timing& timing, const QObject* watcher = nullptr,
                      std::function<void()> ended = {});

private:
    CoreProcess(const QString& program, const Timing& timing);

    void launch();
    void onStarted();
    void drain(QProcess::ProcessChannel channel);
    void onFinished(int exitCode);
    void onError(QProcess::ProcessError error);
    void fail(const QString& reason);
    void end();

    QString m_program;
    Timing m_timing;
    quint64 m_startNumber = 0;
    QProcess m_process;
    QStringDecoder m_outputDecoder{QStringDecoder::Utf8};
    QStringDecoder m_errorDecoder{QStringDecoder::Utf8};
    bool m_failed = false;
    QPointer<const QObject> m_watcher;
    std::function<void()> m_ended;
};
