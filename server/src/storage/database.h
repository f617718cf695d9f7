#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace nimbrel::server {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One prepared statement; values go in only through bind, never into the SQL text.
class Statement {
public:
    Statement(sqlite3* connection, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, as in SQLite.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t number);
    Statement& bindNull(int index);

    // True while a result row is ready.
    [[nodiscard]] bool step();
    // Runs a statement that returns no rows.
    void run();

    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] std::string text(int column) const;
    [[nodiscard]] bool isNull(int column) const;

private:
    sqlite3* m_connection;
    sqlite3_stmt* m_statement = nullptr;
};

class Database {
public:
    explicit Database(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // For fixed SQL only (schema and pragmas).
    void execute(const char* sql);
    [[nodiscard]] Statement prepare(std::string_view sql);

    // Prepares and binds in one go: query(sql, a, b) binds a to ?1 and b to ?2.
    template <class... Values> [[nodiscard]] Statement query(std::string_view sql, const Values&... values) {
        Statement statement = prepare(sql);
        int index = 0;
        (bindValue(statement, ++index, values), ...);
        return statement;
    }

    [[nodiscard]] std::int64_t lastInsertId() const;
    // Rows changed by the last statement.
    [[nodiscard]] int changes() const;

private:
    static void bindValue(Statement& statement, int index, std::string_view text) {
        statement.bind(index, text);
    }
    static void bindValue(Statement& statement, int index, std::int64_t number) {
        statement.bind(index, number);
    }
    static void bindValue(Statement& statement, int index, int number) {
        statement.bind(index, static_cast<std::int64_t>(number));
    }

    sqlite3* m_connection = nullptr;
};

// BEGIN IMMEDIATE on creation; rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& m_database;
    bool m_open = true;
};

} // namespace nimbrel::server
