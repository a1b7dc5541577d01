#pragma once

#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace tallyra::test
{

// Another program's hold on a database file for as long as it lives: its own
// SQLite connection runs `hold` ("BEGIN EXCLUSIVE", or a transaction that has
// read) and rolls back at the end.
class HeldDatabase
{
public:
    HeldDatabase(const QString &path, const char *hold)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        held_ = sqlite3_exec(db_, hold, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~HeldDatabase()
    {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    HeldDatabase(const HeldDatabase &) = delete;
    HeldDatabase &operator=(const HeldDatabase &) = delete;

    bool held() const { return held_; }

private:
    sqlite3 *db_ = nullptr;
    bool held_ = false;
};

} // namespace tallyra::test
