#pragma once

#include "core/clock.h"
#include "core/settings.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace nimbrel::server {

// Counts attempts (failed logins, code mails) per address and per client over sliding windows.
// In memory: a restart forgets the counts.
class AttemptLimiter {
public:
    AttemptLimiter(AttemptLimit perAddress, AttemptLimit perClient);

    // Counts one attempt for both keys, unless either has used up its limit; then nothing is counted
    // and the answer is how long until the next attempt may be made. An empty address counts only
    // for the client.
    [[nodiscard]] std::optional<std::chrono::seconds> take(std::string_view address, std::string_view client,
                                                           Seconds now);
    // The attempt just taken did not count (the login succeeded): the client gets it back and the
    // address's earlier failures are forgotten.
    void forgive(std::string_view address, std::string_view client);

private:
    class Window {
    public:
        explicit Window(AttemptLimit limit) : m_limit(limit) {}
        [[nodiscard]] std::optional<std::chrono::seconds> waitFor(const std::string& key, Seconds now);
        void add(const std::string& key, Seconds now);
        void removeLast(const std::string& key);
        void clear(const std::string& key);

    private:
        // Drops keys with nothing left in the window, once the map has doubled since the last sweep.
        void sweep(Seconds now);

        AttemptLimit m_limit;
        std::unordered_map<std::string, std::deque<Seconds>> m_times;
        std::size_t m_sweepAtSize = 1024;
    };

    std::mutex m_mutex;
    Window m_perAddress;
    Window m_perClient;
};

// "N" in "请N分钟后再试": whole minutes, rounded up, at least one.
[[nodiscard]] long long minutesToWait(std::chrono::seconds wait);

} // namespace nimbrel::server
