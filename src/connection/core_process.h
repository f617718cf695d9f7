#pragma once

#include <QObject>
#include <QProcess>
#include <QStringDecoder>

// One run of the core (connect/ray with its configuration file's path): its output drained and
// checked as UTF-8, its exit code logged. The connection owns every run; destroying a run ends a core still
// going without a word to anyone.
class CoreProcess : public QObject {
    Q_OBJECT

public:
    explicit CoreProcess(QObject* parent = nullptr);
    ~CoreProcess() override;

    // Starts the program on that configuration file. ended follows once, also when it never started.
    void start(const QString& program, const QString& configPath);
    // Ends the core by force; ended follows.
    void kill();

    // The process was created (it may have ended since).
    [[nodiscard]] bool hasStarted() const { return m_started; }
    // ended has been emitted.
    [[nodiscard]] bool isOver() const { return m_over; }
    // The operating system's id of the running core, 0 before it started and after it ended.
    [[nodiscard]] qint64 processId() const { return m_process.processId(); }
    // The id the core had while it ran, also after it ended; 0 when it never started.
    [[nodiscard]] qint64 startedProcessId() const { return m_startedPid; }

signals:
    // The process exists.
    void started();
    // The run is over: exited, crashed, killed, or never started.
    void ended();

private:
    void onStarted();
    void drain(QProcess::ProcessChannel channel);
    void onFinished(int exitCode);
    void onError(QProcess::ProcessError error);
    void fail(const QString& reason);

    QProcess m_process;
    QStringDecoder m_outputDecoder{QStringDecoder::Utf8};
    QStringDecoder m_errorDecoder{QStringDecoder::Utf8};
    bool m_failed = false;
    bool m_started = false;
    bool m_over = false;
    qint64 m_startedPid = 0;
};
