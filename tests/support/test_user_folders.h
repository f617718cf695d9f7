#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// The user's runtime and data folders for a test: temporary, and the client's while this lives
// (XDG_RUNTIME_DIR and XDG_DATA_HOME point at them; the earlier values come back afterwards). The
// client keeps its live configuration as connect/config.json below the first and its own
// link/config.json below the second.
class TestUserFolders {
public:
    TestUserFolders()
        : m_runtimeBefore(variable("XDG_RUNTIME_DIR")), m_dataBefore(variable("XDG_DATA_HOME")) {
        if (!m_root.isValid() || !QDir(m_root.path()).mkdir(QStringLiteral("runtime"), kPrivate) ||
            !QDir(m_root.path()).mkdir(QStringLiteral("data")))
            return;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_root.filePath(QStringLiteral("runtime"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath(QStringLiteral("data"))));
        m_valid = true;
    }
    ~TestUserFolders() {
        restore("XDG_RUNTIME_DIR", m_runtimeBefore);
        restore("XDG_DATA_HOME", m_dataBefore);
    }
    TestUserFolders(const TestUserFolders&) = delete;
    TestUserFolders& operator=(const TestUserFolders&) = delete;

    [[nodiscard]] bool isValid() const { return m_valid; }

    // "connect/..." in the runtime folder, "link/..." in the data folder, each below Nimbrel/.
    [[nodiscard]] QString path(const QString& relative) const {
        const QString folder =
            relative.startsWith(QLatin1String("link")) ? QStringLiteral("data") : QStringLiteral("runtime");
        return m_root.filePath(folder + QStringLiteral("/Nimbrel/") + relative);
    }
    [[nodiscard]] QByteArray read(const QString& relative) const {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The mode bits of a file or folder below the user's folders, as in `stat -c %a`.
    [[nodiscard]] int mode(const QString& relative) const {
        const QFileDevice::Permissions permissions = QFile::permissions(path(relative));
        int bits = 0;
        const std::pair<QFileDevice::Permission, int> table[] = {
            {QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200}, {QFileDevice::ExeOwner, 0100},
            {QFileDevice::ReadGroup, 040},  {QFileDevice::WriteGroup, 020},  {QFileDevice::ExeGroup, 010},
            {QFileDevice::ReadOther, 04},   {QFileDevice::WriteOther, 02},   {QFileDevice::ExeOther, 01}};
        for (const auto& [permission, bit] : table)
            bits |= permissions.testFlag(permission) ? bit : 0;
        return bits;
    }

private:
    static constexpr QFileDevice::Permissions kPrivate =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

    static std::optional<QByteArray> variable(const char* name) {
        return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    QTemporaryDir m_root;
    std::optional<QByteArray> m_runtimeBefore;
    std::optional<QByteArray> m_dataBefore;
    bool m_valid = false;
};
