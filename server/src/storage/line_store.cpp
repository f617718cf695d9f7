/*
 * Reads and writes proxy lines in the lines table. Each read maps the columns, in kColumns order,
 * onto a Line through readLine.
 */
#include "storage/line_store.h"

namespace nimbrel::server {

namespace {

constexpr std::string_view kColumns =
    "SELECT id, name, region, address, port, vmess_id, status, user_count, tags FROM lines ";

Line readLine(const Statement& statement) {
    return Line{statement.integer(0),
                statement.text(1),
                statement.text(2),
                statement.text(3),
                static_cast<int>(statement.integer(4)),
                statement.text(5),
                static_cast<int>(statement.integer(6)),
                static_cast<int>(statement.integer(7)),
                statement.text(8)};
}

} // namespace

std::vector<Line> LineStore::all() {
    // An empty table gives an empty vector. Lines come back in id order.
    Statement statement = m_database.prepare(std::string(kColumns) + "ORDER BY id");
    std::vector<Line> lines;
    while (statement.step()) {
        lines.push_back(readLine(statement));
    }
    return lines;
}

std::optional<Line> LineStore::find(std::int64_t id) {
    Statement statement = m_database.query(std::string(kColumns) + "WHERE id = ?1", id);
    if (!statement.step()) {
        return std::nullopt;
    }
    return readLine(statement);
}

bool LineStore::isEmpty() {
    Statement statement = m_database.prepare("SELECT COUNT(*) FROM lines");
    // COUNT(*) always yields one row, so the step fails only on an error, which throws.
    return statement.step() && statement.integer(0) == 0;
}

void LineStore::insert(const Line& line) {
    m_database
        .query("INSERT INTO lines (id, name, region, address, port, vmess_id, status, user_count, tags) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
               line.id, line.name, line.region, line.address, line.port, line.vmessId, line.status,
               line.userCount, line.tags)
        .run();
}

bool LineStore::setEndpoint(std::int64_t id, std::string_view address, int port) {
    m_database.query("UPDATE lines SET address = ?1, port = ?2 WHERE id = ?3", address, port, id).run();
    // id is the primary key, so the update changes either one row or none. No lookup is needed
    // beforehand.
    return m_database.changes() == 1;
}

} // namespace nimbrel::server
