/*
 * Answers --help and --version by printing to standard output and returning exit code 0; any other
 * command line yields nullopt, so the client starts.
 */
#include "shell/command_line.h"

#include "build_settings.h"

#include <QString>

#include <cstdio>
#include <cstring>

namespace command_line {

namespace {
void print(const QString& text) {
    // Written as UTF-8 bytes and flushed at once, since the process ends right after.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}
} // namespace

std::optional<int> answer(int argc, const char* const* argv) {
    // Arguments are scanned in order and the first match wins: "nimbrel --version -h" prints the
    // version only. Matches are exact, so "--help=x" is not one.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            print(QStringLiteral("用法：nimbrel [选项]\n"
                                 "NimbrelVPN 桌面客户端（Nimbrel加速器）：登录账号，选择线路，一键连接。\n"
                                 "\n"
                                 "选项：\n"
                                 "  -h, --help     显示本帮助并退出\n"
                                 "  --version      显示版本号并退出\n"
                                 "\n"
                                 "客户端已在运行时，再次启动会把它的窗口带到前面。\n"));
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0) {
            print(QStringLiteral("NimbrelVPN ") + QString::fromUtf8(build_settings::appVersion) +
                  QLatin1Char('\n'));
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace command_line
