/*
 * Parses the arguments after the program name against the build-time defaults, runs the chosen
 * command, and turns any exception that escapes into a message and an exit code.
 */
#include "app/command_line.h"
#include "app/commands.h"

#include <exception>
#include <iostream>
#include <vector>

int main(int argc, char** argv) {
    using namespace nimbrel::server;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    try {
        return runCommand(parseCommandLine(arguments, defaultSettings()), Log::console());
    } catch (const CommandLineError& error) {
        // A bad command line prints the usage text and exits with 2; any other exception exits
        // with 1.
        std::cerr << "nimbrel-account-server: " << error.what() << "\n\n" << usageText();
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "nimbrel-account-server: " << error.what() << '\n';
        return 1;
    }
}
