/*
 * Writes each input as the user's link config file, runs core_config::resetLinkConfig with the log
 * captured, and reads the file back. The expected result is built separately. The input is parsed
 * with ordered_json, the first vnext server and its first user are found through null-tolerant
 * helpers, and their address, port and id are overwritten. The rewritten file must then equal that
 * expectation. Input without such a server and user must leave the file's bytes unchanged, and
 * checkLog keeps user ids out of the captured log.
 */
#include "build_settings.h"
#include "connection/core_config.h"
#include "fuzz_check.h"
#include "shell/app_paths.h"
#include "shell/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cstdint>

// Any content of link/config.json: the reset changes the first outbound server's address and port
// and its first user's id and nothing else, leaves a file it cannot use untouched, and never logs
// a user id.
namespace {

using Json = nlohmann::ordered_json;

// The user's copy of link/config.json, in a data folder inside a temporary directory.
const QString& linkFile() {
    // Statics make the temporary directory and path setup happen once per fuzz process. The base
    // directory and XDG_DATA_HOME are set before AppPaths::linkConfig is asked, so the file lands
    // inside the temporary directory.
    static QTemporaryDir base;
    static const QString path = [] {
        require(base.isValid(), "a temporary base directory");
        AppPaths::setBaseDirectory(base.path());
        qputenv("XDG_DATA_HOME", QFile::encodeName(base.filePath(QStringLiteral("data"))));
        const QString file = AppPaths::linkConfig();
        require(QDir().mkpath(QFileInfo(file).path()), "the user's link folder");
        return file;
    }();
    return path;
}

Json* member(Json* parent, const char* key) {
    // The contains check comes first because operator[] on a non-const json would insert a missing
    // key. Returning null lets chains like front(member(...)) stop at the first missing step.
    return parent != nullptr && parent->is_object() && parent->contains(key) ? &(*parent)[key] : nullptr;
}

Json* front(Json* parent) {
    return parent != nullptr && parent->is_array() && !parent->empty() ? &parent->front() : nullptr;
}

// The text a value shows in the log, whichever form it takes there.
bool mayShow(const Json* value, const std::string& text) {
    if (value == nullptr)
        return false;
    // dump() shows a string with quotes and escapes, while get() shows its raw text, so both forms
    // are searched.
    return value->dump().find(text) != std::string::npos ||
           (value->is_string() && value->get<std::string>().find(text) != std::string::npos);
}

void checkLog(const QStringList& log, Json* server, Json* user) {
    const QString resetId = QString::fromUtf8(build_settings::linkResetUserId);
    for (const QString& line : log)
        require(!line.contains(resetId), "the reset user id is never logged");
    const Json* id = member(user, "id");
    // Ids shorter than eight characters are not checked, as they could appear by chance in other
    // log text.
    if (id == nullptr || !id->is_string() || id->get<std::string>().size() < 8)
        return;
    const std::string given = id->get<std::string>();
    // If the id also appears in the address or port, a log line may show it through them, so the
    // check is skipped.
    if (mayShow(member(server, "address"), given) || mayShow(member(server, "port"), given))
        return;
    for (const QString& line : log)
        require(!line.contains(QString::fromStdString(given)), "the file's user id is never logged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QFile file(linkFile());
    // Truncate keeps a shorter input from leaving the tail of the previous one in the file.
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size(),
            "the link file is written");
    file.close();

    QStringList log;
    setLogSink([&log](const QString& line) { log.append(line); });
    core_config::resetLinkConfig();
    // The sink is cleared so the lambda, which holds a reference to the local log, is not called
    // after this function returns.
    setLogSink(nullptr);

    require(file.open(QIODevice::ReadOnly), "the link file is still there");
    const QByteArray after = file.readAll();
    file.close();

    Json expected = Json::parse(content.constData(), content.constData() + content.size(), nullptr, false);
    Json* server = expected.is_discarded()
                       ? nullptr
                       : front(member(member(front(member(&expected, "outbounds")), "settings"), "vnext"));
    Json* user = front(member(server, "users"));
    checkLog(log, server, user);
    // A server or user that is present but not an object also counts as unusable, since the
    // assignments below need objects.
    if (server == nullptr || !server->is_object() || user == nullptr || !user->is_object()) {
        require(after == content, "a file without a server and a user is left untouched");
        return 0;
    }
    (*user)["id"] = build_settings::linkResetUserId;
    (*server)["address"] = "127.0.0.1";
    (*server)["port"] = 8080;
    const Json written = Json::parse(after.constData(), after.constData() + after.size(), nullptr, false);
    // Both sides are compared as parsed JSON, so the rewritten file may be laid out differently
    // from the input.
    require(written == expected, "only the server's address and port and the user's id change");
    return 0;
}
