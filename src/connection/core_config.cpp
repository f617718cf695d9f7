#include "connection/core_config.h"

#include "build_settings.h"
#include "shell/app_paths.h"
#include "shell/log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace core_config {
namespace {

using Json = nlohmann::ordered_json;

const QString kUserIdPlaceholder = QStringLiteral("tmpUserId");
const QString kLinkAddress = QStringLiteral("127.0.0.1");
constexpr int kLinkPort = 8080;

QString replaceFirst(QString text, const QString& placeholder, const QString& value) {
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
    return text;
}

// The mode bits alone: Qt adds the current user's bits beside the owner's.
QFileDevice::Permissions ownerPermissions(QFileDevice::Permissions permissions) {
    return permissions & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// Replaces the file's content. A new file is created readable by the user only; one left by an
// older version is emptied and narrowed before anything is written, so the user id is never
// readable by others, not even for a moment.
bool writePrivately(const QString& path, const QByteArray& content) {
    constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, kPrivate) ||
        (ownerPermissions(file.permissions()) != kPrivate && !file.setPermissions(kPrivate)) ||
        file.write(content) != content.size() || !file.flush()) {
        logLine(QStringLiteral("Could not write ") + path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

// A member of an object; nullptr when parent is missing, not an object, or lacks the key.
Json* child(Json* parent, const char* key) {
    if (parent == nullptr || !parent->is_object())
        return nullptr;
    const auto it = parent->find(key);
    return it == parent->end() ? nullptr : &*it;
}

// The first element of an array; nullptr when parent is missing, not an array, or empty.
Json* first(Json* parent) {
    if (parent == nullptr || !parent->is_array() || parent->empty())
        return nullptr;
    return &parent->front();
}

QString valueText(const Json* value) {
    if (value == nullptr)
        return QStringLiteral("null");
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

void writeCoreConfig(const std::optional<QString>& configTemplate, const QString& value) {
    if (!configTemplate)
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    const QString content = replaceFirst(*configTemplate, kUserIdPlaceholder, value);
    const QString path = AppPaths::join({QStringLiteral("connect"), QStringLiteral("config.json")});
    if (!QDir().mkpath(QFileInfo(path).path())) {
        logLine(QStringLiteral("Could not create the directory of ") + path);
        return;
    }
    if (!writePrivately(path, content.toUtf8()))
        return;
    logLine(QStringLiteral("写入配置文件耗时: ") + QString::number(elapsed.nsecsElapsed() / 1000 / 1000) +
            QStringLiteral(" ms"));
    logLine(QStringLiteral("写入路径: ") + path);
}

void resetLinkConfig() {
    logLine(QStringLiteral("传入数据 ================================> ") + kLinkAddress);
    logLine(QString::number(kLinkPort));
    const QString path = AppPaths::join({QStringLiteral("link"), QStringLiteral("config.json")});
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    file.close();
    Json config = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (config.is_discarded())
        return;
    Json* server = first(child(child(first(child(&config, "outbounds")), "settings"), "vnext"));
    Json* user = first(child(server, "users"));
    if (server == nullptr || !server->is_object() || user == nullptr || !user->is_object())
        return;
    // Address and port only: the user id stays out of the log.
    logLine(QStringLiteral("打印json数据================================> ") +
            valueText(child(server, "address")));
    logLine(valueText(child(server, "port")));
    // The user first: adding a missing member to the server object can move its members, and
    // with them the users list that user points into.
    (*user)["id"] = std::string(build_settings::linkResetUserId);
    (*server)["address"] = kLinkAddress.toStdString();
    (*server)["port"] = kLinkPort;
    const std::string compact = config.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(compact.data(), static_cast<qint64>(compact.size())) !=
            static_cast<qint64>(compact.size())) {
        logLine(QStringLiteral("Could not write ") + path + QStringLiteral(": ") + file.errorString());
        return;
    }
    logLine(QStringLiteral("JSON文件已成功修改。"));
}

} // namespace core_config
