#include "lines/line_inventory.h"

#include "crypto/secure_random.h"

namespace nimbrel::server {

std::vector<Line> seedLines() {
    struct Seed {
        const char* name;
        const char* region;
        int status;
        int userCount;
        const char* tags;
    };
    // 韩国 is seeded out of order so the client's "异常" mark has something to show.
    constexpr Seed kSeeds[] = {
        {"香港", "HK-01", 1, 128, "高速,稳定,4K"}, {"日本", "东京", 1, 96, "游戏,低延迟"},
        {"新加坡", "SG-01", 1, 64, "稳定"},        {"美国", "洛杉矶", 1, 210, "大带宽,流媒体"},
        {"韩国", "首尔", -1, 12, "维护中"},
    };
    std::vector<Line> lines;
    int id = 1;
    for (const Seed& seed : kSeeds) {
        lines.push_back(Line{id, seed.name, seed.region, "127.0.0.1", kFirstLinePort + id - 1, randomUuid(),
                             seed.status, seed.userCount, seed.tags});
        ++id;
    }
    return lines;
}

} // namespace nimbrel::server
