// Load driver: N clients on keep-alive connections send one GET in a loop for a fixed time and
// report requests per second and latency percentiles. The same driver measures the account server
// and nginx, so the ratio compares servers, not clients.
//
//   nimbrel-server-load --port N --path PATH [--token T] [--clients 50] [--seconds 10] [--warmup 2]
//   nimbrel-server-load --port N --login EMAIL PASSWORD      prints a login token
//
// Output: one line "requests=... errors=... rps=... p50_ms=... p99_ms=...".

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Defaults apply when an option is absent; a non-empty loginEmail switches the run from load mode
// to login mode.
struct Options {
    int port = 0;
    std::string path;
    std::string token;
    int clients = 50;
    int seconds = 10;
    int warmup = 2;
    std::string loginEmail;
    std::string loginPassword;
};

Options parseOptions(int argc, char** argv) {
    Options options;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // Consumes the next argument as this option's value by advancing i, so the loop skips it;
        // --login calls it twice to take two values. A non-numeric value makes std::stoi throw,
        // which main reports with status 2.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw std::runtime_error(name + " needs a value");
            }
            return arguments[++i];
        };
        if (name == "--port") {
            options.port = std::stoi(value());
        } else if (name == "--path") {
            options.path = value();
        } else if (name == "--token") {
            options.token = value();
        } else if (name == "--clients") {
            options.clients = std::stoi(value());
        } else if (name == "--seconds") {
            options.seconds = std::stoi(value());
        } else if (name == "--warmup") {
            options.warmup = std::stoi(value());
        } else if (name == "--login") {
            options.loginEmail = value();
            options.loginPassword = value();
        } else {
            throw std::runtime_error("unknown option " + name);
        }
    }
    // PATH is needed only in load mode; with --login it may be left out.
    if (options.port <= 0 || (options.path.empty() && options.loginEmail.empty()) || options.clients <= 0 ||
        options.seconds <= 0 || options.warmup < 0) {
        throw std::runtime_error("usage: nimbrel-server-load --port N --path PATH [--token T] [--clients N] "
                                 "[--seconds S] [--warmup S] | --port N --login EMAIL PASSWORD");
    }
    return options;
}

int login(const Options& options) {
    httplib::Client client("127.0.0.1", options.port);
    const nlohmann::json body = {{"email", options.loginEmail}, {"passWord", options.loginPassword}};
    const auto result = client.Post("/ssr/ssr-user/login", body.dump(), "application/json");
    // Parsing with exceptions off gives a discarded value on bad JSON, and a failed request gives
    // null, so both fail the is_object test below.
    const nlohmann::json envelope =
        result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
    if (!envelope.is_object() || envelope.value("statusCode", 0) != 200 || !envelope["data"].is_string()) {
        std::cerr << "login failed\n";
        return 1;
    }
    std::cout << envelope["data"].get<std::string>() << '\n';
    return 0;
}

double percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0;
    }
    // Lower nearest-rank pick without interpolation: with 100 samples, 0.99 gives 0.99*99 = 98.01,
    // truncated to index 98, and 0.50 gives index 49.
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

int load(const Options& options) {
    const auto start = SteadyClock::now();
    // Warmup time comes first; only requests sent in the following seconds-long window are kept.
    const auto measureFrom = start + std::chrono::seconds{options.warmup};
    const auto measureUntil = measureFrom + std::chrono::seconds{options.seconds};
    std::atomic<long> errors{0};
    std::mutex merged;
    std::vector<double> latencies;

    std::vector<std::thread> clients;
    for (int i = 0; i < options.clients; ++i) {
        // Threads capture the locals by reference; these stay valid because every thread is joined
        // below before load returns.
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", options.port);
            client.set_keep_alive(true);
            const httplib::Headers headers =
                options.token.empty() ? httplib::Headers{} : httplib::Headers{{"token", options.token}};
            // Each thread collects its own latencies and error count and merges them once at the
            // end, so the mutex is not taken per request.
            std::vector<double> own;
            long ownErrors = 0;
            while (true) {
                const auto sent = SteadyClock::now();
                // The check is on the send time, so a request started just before the end still
                // completes and is counted.
                if (sent >= measureUntil) {
                    break;
                }
                const auto result = client.Get(options.path, headers);
                const auto answered = SteadyClock::now();
                // Warmup replies, failed or not, are dropped without being counted.
                if (sent < measureFrom) {
                    continue;
                }
                // Transport failures, any status other than 200 and empty bodies count as errors
                // and add no latency.
                if (!result || result->status != 200 || result->body.empty()) {
                    ++ownErrors;
                    continue;
                }
                own.push_back(std::chrono::duration<double, std::milli>(answered - sent).count());
            }
            errors += ownErrors;
            const std::scoped_lock lock(merged);
            latencies.insert(latencies.end(), own.begin(), own.end());
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    std::ranges::sort(latencies);
    // rps divides the successful requests by the configured seconds, not by the measured span.
    std::printf("requests=%zu errors=%ld rps=%.0f p50_ms=%.2f p99_ms=%.2f\n", latencies.size(), errors.load(),
                static_cast<double>(latencies.size()) / options.seconds, percentile(latencies, 0.50),
                percentile(latencies, 0.99));
    // Any error in the window makes the exit status 1, after the line has still been printed.
    return errors.load() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parseOptions(argc, argv);
        return options.loginEmail.empty() ? load(options) : login(options);
    } catch (const std::exception& error) {
        std::cerr << "nimbrel-server-load: " << error.what() << '\n';
        // Bad options and other exceptions end with status 2, while login and load failures return
        // 1.
        return 2;
    }
}
