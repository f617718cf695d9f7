#pragma once

#include <optional>

// What a desktop program answers on its command line without starting: "--help" and "--version"
// print their text and end the process. Runs before the toolkit and before the single-instance
// claim, so it needs no display and never wakes a running client.
namespace command_line {

// The exit code when the command line was answered; nothing when the client should start. Other
// arguments are left to the toolkit.
[[nodiscard]] std::optional<int> answer(int argc, const char* const* argv);

} // namespace command_line
