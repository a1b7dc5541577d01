#pragma once

#include <QString>

#include <functional>

// The seams through which tests stop the data maintenance part-way. The
// program itself never calls them.
namespace admin
{

// Called at the named steps of a backup or restore ("copying" after each part
// of a copy, "keeping" after each part of the copy of the ledger kept as
// ".bak", "swapping" once the ledger is locked and ".bak" is in place, just
// before the restored copy is written into the ledger, "replacing" after each
// part of that writing, "replaced" once the ledger holds the restored copy,
// before the restore lets go of its own files), so a test can stop the work
// there.
void setMaintenanceStepHookForTesting(std::function<void(const QString &)> hook);

// Called with the folder before each file a backup or a restore creates
// beside the backup or the ledger (the copies under construction, the
// ledger's copy kept as ".bak"): an answer other than 0 is taken as the
// system's answer (errno) to the creation, as when a full disk has no room
// (or no inode) for a new file.
void setCopyCreationHookForTesting(std::function<int(const QString &)> hook);

} // namespace admin
