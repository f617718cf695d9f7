/*
 * Counts attempts over sliding windows. Each Window maps a key to a deque of its attempt times,
 * oldest first. take checks both windows under one mutex and records in both only when neither is
 * full, so a refused attempt never extends a lockout. forgive takes back the client's newest entry
 * and wipes the address's history. Stale keys are swept lazily in add.
 */
#include "services/attempt_limiter.h"

#include <algorithm>

namespace nimbrel::server {

AttemptLimiter::AttemptLimiter(AttemptLimit perAddress, AttemptLimit perClient)
    : m_perAddress(perAddress), m_perClient(perClient) {
}

std::optional<std::chrono::seconds> AttemptLimiter::take(std::string_view address, std::string_view client,
                                                         Seconds now) {
    const std::string addressKey(address);
    const std::string clientKey(client);
    const std::scoped_lock lock(m_mutex);
    std::optional<std::chrono::seconds> wait = m_perClient.waitFor(clientKey, now);
    // An empty address, such as the empty text login passes for an overlong email, skips the
    // address window entirely.
    if (!addressKey.empty()) {
        if (const auto addressWait = m_perAddress.waitFor(addressKey, now)) {
            // When both windows are full, the longer wait is reported.
            wait = std::max(wait.value_or(std::chrono::seconds{0}), *addressWait);
        }
    }
    if (wait) {
        return wait;
    }
    m_perClient.add(clientKey, now);
    if (!addressKey.empty()) {
        m_perAddress.add(addressKey, now);
    }
    return std::nullopt;
}

void AttemptLimiter::forgive(std::string_view address, std::string_view client) {
    const std::scoped_lock lock(m_mutex);
    m_perClient.removeLast(std::string(client));
    if (!address.empty()) {
        m_perAddress.clear(std::string(address));
    }
}

std::optional<std::chrono::seconds> AttemptLimiter::Window::waitFor(const std::string& key, Seconds now) {
    const auto found = m_times.find(key);
    if (found == m_times.end()) {
        return std::nullopt;
    }
    std::deque<Seconds>& times = found->second;
    // Times whose window has passed no longer count and are popped here, so waitFor also prunes.
    while (!times.empty() && times.front() + m_limit.window <= now) {
        times.pop_front();
    }
    // With a count of 5, a 600-second window and attempts at 0, 100, 200, 300 and 400, at now 450
    // the wait is 0 + 600 - 450 = 150 seconds.
    if (times.size() < static_cast<std::size_t>(m_limit.count)) {
        return std::nullopt;
    }
    // Free again once the oldest attempt that still counts leaves the window.
    return times[times.size() - static_cast<std::size_t>(m_limit.count)] + m_limit.window - now;
}

void AttemptLimiter::Window::add(const std::string& key, Seconds now) {
    sweep(now);
    m_times[key].push_back(now);
}

void AttemptLimiter::Window::removeLast(const std::string& key) {
    const auto found = m_times.find(key);
    if (found != m_times.end() && !found->second.empty()) {
        // Removes the newest time for the key, which is the one take just added unless another
        // attempt came in between.
        found->second.pop_back();
    }
}

void AttemptLimiter::Window::clear(const std::string& key) {
    m_times.erase(key);
}

void AttemptLimiter::Window::sweep(Seconds now) {
    if (m_times.size() < m_sweepAtSize) {
        return;
    }
    std::erase_if(m_times, [&](const auto& entry) {
        return entry.second.empty() || entry.second.back() + m_limit.window <= now;
    });
    m_sweepAtSize = std::max<std::size_t>(1024, m_times.size() * 2);
}

long long minutesToWait(std::chrono::seconds wait) {
    // ceil rounds 61 seconds up to 2 minutes; a zero or negative wait still shows 1.
    return std::max<long long>(1, std::chrono::ceil<std::chrono::minutes>(wait).count());
}

} // namespace nimbrel::server
