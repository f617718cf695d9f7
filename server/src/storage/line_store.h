#pragma once

#include "storage/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::server {

// One proxy line and the V2Ray server behind it.
struct Line {
    std::int64_t id = 0;
    std::string name;
    std::string region;
    std::string address;
    int port = 0;
    // The VMess user id the line server accepts; handed to signed-in users, never logged.
    std::string vmessId;
    // -1 marks a line that is out of order.
    int status = 0;
    int userCount = 0;
    // Comma-separated.
    std::string tags;
};

class LineStore {
public:
    explicit LineStore(Database& database) : m_database(database) {}

    [[nodiscard]] std::vector<Line> all();
    [[nodiscard]] std::optional<Line> find(std::int64_t id);
    [[nodiscard]] bool isEmpty();
    void insert(const Line& line);
    // False when there is no such line.
    [[nodiscard]] bool setEndpoint(std::int64_t id, std::string_view address, int port);

private:
    Database& m_database;
};

} // namespace nimbrel::server
