#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace nimbrel::server {

// The outcome of one request, sent as {"statusCode", "statusText", "data"}.
struct Outcome {
    int statusCode = 200;
    std::string statusText;
    nlohmann::json data;
};

inline constexpr int kStatusOk = 200;
inline constexpr int kStatusAuthFailed = 410;
inline constexpr int kStatusLoginExpired = 440;
inline constexpr int kStatusFailed = 500;

[[nodiscard]] Outcome success(nlohmann::json data);
// A refusal the client shows to the user as it is.
[[nodiscard]] Outcome failure(std::string message);
[[nodiscard]] Outcome loginExpired();

[[nodiscard]] std::string envelopeText(const Outcome& outcome);

} // namespace nimbrel::server
