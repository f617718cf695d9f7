#pragma once

// The line user id travels with its "-"-separated groups in a fixed different order. The account
// server scrambles, the client restores; both include this one definition so they cannot drift apart.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

namespace line_user_id_detail {

inline constexpr char kSeparator = '-';

// Splits at every separator; empty groups are kept, so "a--b" has three groups.
inline std::vector<std::string_view> splitGroups(std::string_view text) {
    std::vector<std::string_view> groups;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(kSeparator, start);
        if (end == std::string_view::npos) {
            groups.push_back(text.substr(start));
            return groups;
        }
        groups.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

inline std::string joinGroups(const std::vector<std::string_view>& groups) {
    std::string joined;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) {
            joined += kSeparator;
        }
        joined += groups[i];
    }
    return joined;
}

// For each position of the scrambled text, the position of the original group it holds:
// the odd positions from last to first, then the even positions from first to last.
// Five groups (a UUID) give 3, 1, 0, 2, 4.
inline std::vector<std::size_t> scrambledOrder(std::size_t groupCount) {
    std::vector<std::size_t> order;
    order.reserve(groupCount);
    for (std::size_t odd = 1; odd < groupCount; odd += 2) {
        order.insert(order.begin(), odd);
    }
    for (std::size_t even = 0; even < groupCount; even += 2) {
        order.push_back(even);
    }
    return order;
}

} // namespace line_user_id_detail

// The order in which the server sends the groups of a user id.
[[nodiscard]] inline std::string scrambleUserId(std::string_view userId) {
    using namespace line_user_id_detail;
    const std::vector<std::string_view> groups = splitGroups(userId);
    const std::vector<std::size_t> order = scrambledOrder(groups.size());
    std::vector<std::string_view> scrambled(groups.size());
    for (std::size_t position = 0; position < order.size(); ++position) {
        scrambled[position] = groups[order[position]];
    }
    return joinGroups(scrambled);
}

// Exact inverse of scrambleUserId for any number of groups.
[[nodiscard]] inline std::string restoreUserId(std::string_view scrambledUserId) {
    using namespace line_user_id_detail;
    const std::vector<std::string_view> groups = splitGroups(scrambledUserId);
    const std::vector<std::size_t> order = scrambledOrder(groups.size());
    std::vector<std::string_view> restored(groups.size());
    for (std::size_t position = 0; position < order.size(); ++position) {
        restored[order[position]] = groups[position];
    }
    return joinGroups(restored);
}

} // namespace nimbrel
