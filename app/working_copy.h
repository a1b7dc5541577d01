#pragma once

#include <QString>

#include "platform/runtime/HeldFile.h"

// The files a backup or a restore works on beside the ledger or a backup,
// hidden under names of their own, and what start-up does with those an
// interrupted one left.
//
// Each is held while its maker works on it (pb::HeldFile), so start-up and
// the next backup or restore remove only files nobody works on: not another
// copy's of the program (another user's on a shared shop folder, whose files
// they may not even open), and never a file they cannot open and hold.

// What a working copy is for, by its name (X: six letters or digits):
enum class CopyRole {
    Backup,   // ".backup-XXXXXX": a backup under construction, beside the file chosen
    Restored, // ".restore-XXXXXX": a restore's copy of the backup chosen, beside the ledger
    Kept,     // ".restore-XXXXXX.kept": a restore's copy of the ledger for ".bak"
    // ".restore-XXXXXX.earlier": while a restore replaces the ledger, the
    // ".bak" an earlier restore kept (another name of it), or an empty file
    // when there was none; taken back when the restore fails.
    Earlier
};

// A new empty working copy of `role` in `folder`, readable by its owner
// alone, held; not held with errno's value in `err` on failure.
pb::HeldFile makeWorkingCopy(const QString &folder, CopyRole role, int *err);

// Whether `name` is the name of a working copy (or of a file SQLite keeps
// beside one).
bool isWorkingCopyName(const QString &name);

// Removes from `folder` the working copies nobody holds, each with what
// SQLite left beside it, but for a restore's copy of the backup and the
// earlier ".bak" (finishInterruptedRestore decides on those, once the
// ledger's journal is taken care of).
void removeFreeWorkingCopies(const QString &folder);

// After a restore that was stopped half-way (the program killed, the power
// gone), once the ledger's journal is taken care of: what its files in the
// ledger's folder tell, and what is done with them. The restore did not come
// to replacing the ledger, or was taken back: the folder is put back as it
// was before it (the earlier ".bak" under its own name again, a copy of the
// ledger that is the same as the ledger removed). It replaced the ledger: its
// ".bak" stays, and the earlier one goes, as after a restore that ended. The
// ledger changed since in a way neither explains: nothing is removed that is
// not a copy of the backup, and what is kept is named. The words for the
// user, "" when there was no such restore (or its files are another's, or
// held).
QString finishInterruptedRestore(const QString &ledger);
