/*
 * Checks scrambleUserId and restoreUserId, which reorder the dash-separated groups of an id.
 * restoreUserId must undo scrambleUserId, and scrambleUserId must undo restoreUserId. Scrambling
 * must keep the same group texts and produce the fixed order in the table, and every empty group
 * and dash must survive. groupsOf and idWithGroups build and split the test ids.
 */
#include "crypto/secure_random.h"
#include "line_user_id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> groupsOf(const std::string& text) {
    std::vector<std::string> groups;
    std::size_t start = 0;
    // Each search starts just past the previous dash, so adjacent dashes give empty groups: "a--b"
    // splits into "a", "" and "b", and "" gives one empty group.
    for (std::size_t dash = text.find('-'); dash != std::string::npos; dash = text.find('-', start)) {
        groups.push_back(text.substr(start, dash - start));
        start = dash + 1;
    }
    groups.push_back(text.substr(start));
    return groups;
}

// "g0-gg1-ggg2-..." : every group distinct and of its own length.
std::string idWithGroups(std::size_t count) {
    std::string id;
    for (std::size_t i = 0; i < count; ++i) {
        // For count 3 this yields "g0-gg1-ggg2"; the differing lengths and digits make any moved
        // group visible.
        id += (i == 0 ? "" : "-") + std::string(i + 1, 'g') + std::to_string(i);
    }
    return id;
}

TEST(LineUserId, RestoreInvertsScrambleForOneToEightGroups) {
    for (std::size_t count = 1; count <= 8; ++count) {
        SCOPED_TRACE(count);
        const std::string id = idWithGroups(count);
        const std::string scrambled = nimbrel::scrambleUserId(id);

        EXPECT_EQ(nimbrel::restoreUserId(scrambled), id);
        // Restoring a plain id and scrambling it again must also give the id back, so the two
        // functions invert each other in both directions.
        EXPECT_EQ(nimbrel::scrambleUserId(nimbrel::restoreUserId(id)), id);

        std::vector<std::string> before = groupsOf(id);
        std::vector<std::string> after = groupsOf(scrambled);
        ASSERT_EQ(after.size(), before.size());
        // Sorting both lists compares the groups as a multiset, which ignores their order.
        std::ranges::sort(before);
        std::ranges::sort(after);
        EXPECT_EQ(after, before) << "the same group texts, only moved";
        // A single group has nowhere to move, so only ids with more than one group must change.
        if (count > 1) {
            EXPECT_NE(scrambled, id);
        }
    }
}

TEST(LineUserId, ScrambledOrderIsFixed) {
    // Client and server share this order; a change here breaks every installed client.
    struct Case {
        const char* id;
        const char* scrambled;
    };
    const Case cases[] = {
        {"a", "a"},
        {"a-b", "b-a"},
        {"a-b-c", "b-a-c"},
        {"a-b-c-d", "d-b-a-c"},
        {"a-b-c-d-e", "d-b-a-c-e"},
        {"a-b-c-d-e-f", "f-d-b-a-c-e"},
        {"5c0e7a91-2d4b-4f6c-9e3a-b71d0c8f2e45", "9e3a-2d4b-5c0e7a91-4f6c-b71d0c8f2e45"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nimbrel::scrambleUserId(c.id), c.scrambled);
        EXPECT_EQ(nimbrel::restoreUserId(c.scrambled), c.id);
    }
}

TEST(LineUserId, RestoreInvertsScrambleForRandomUuids) {
    for (int i = 0; i < 200; ++i) {
        const std::string uuid = nimbrel::server::randomUuid();
        // randomUuid must give five groups, the case the client actually meets.
        ASSERT_EQ(groupsOf(uuid).size(), 5u);
        EXPECT_EQ(nimbrel::restoreUserId(nimbrel::scrambleUserId(uuid)), uuid);
    }
}

TEST(LineUserId, EmptyGroupsAndSeparatorsAreKept) {
    for (const std::string id : {"", "-", "--", "a--b", "-a-", "a-", "-a", "ab---cd"}) {
        SCOPED_TRACE(id);
        const std::string scrambled = nimbrel::scrambleUserId(id);
        // Empty groups and separators are moved rather than dropped, so the length and the dash
        // count stay the same.
        EXPECT_EQ(scrambled.size(), id.size());
        EXPECT_EQ(std::ranges::count(scrambled, '-'), std::ranges::count(id, '-'));
        EXPECT_EQ(nimbrel::restoreUserId(scrambled), id);
    }
}

} // namespace
