/*
 * Opens a connection of its own on a database file that must already exist, runs the given
 * statement there and rolls back before closing.
 */
#include "platform/db/held/HeldDatabase.h"

#include <QFile>

#include <sqlite3.h>

namespace pb
{

HeldDatabase::HeldDatabase(const QString &path, const char *hold)
{
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    held_ = sqlite3_exec(db_, hold, nullptr, nullptr, nullptr) == SQLITE_OK;
}

HeldDatabase::~HeldDatabase()
{
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

} // namespace pb
