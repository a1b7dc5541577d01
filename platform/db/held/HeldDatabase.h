#pragma once

#include <QString>

struct sqlite3;

namespace pb
{

// Another program's hold on a database file for as long as it lives: its own
// SQLite connection runs `hold` ("BEGIN EXCLUSIVE", or a transaction that has
// read) and rolls back at the end. The tests and the benchmarks play another
// program with it; the program itself never holds a file this way, and its
// library (pb_db_held) is one the program never links.
class HeldDatabase
{
public:
    HeldDatabase(const QString &path, const char *hold);
    ~HeldDatabase();
    HeldDatabase(const HeldDatabase &) = delete;
    HeldDatabase &operator=(const HeldDatabase &) = delete;

    bool held() const { return held_; }

private:
    sqlite3 *db_ = nullptr;
    bool held_ = false;
};

} // namespace pb
