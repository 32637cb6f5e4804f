#pragma once

#include <QString>

// Files written whole beside their target and renamed into place.
namespace dorvane::Files {

// The name a file is written under before it replaces target: hidden, in the same folder (so
// the rename stays on one file system) and carrying this process's id,
// ".studata1.dbf.4711.tmp".
QString temporaryFor(const QString &target);

// Removes what processes that have ended (killed while writing) left under temporaryFor()
// names of target. A temporary of a running process is left alone.
void removeStaleTemporaries(const QString &target);

// The permissions a file the user creates gets (read and write for everyone less the umask,
// 0644 as a rule), for a file written through a private temporary (0600) before it is renamed
// into place.
void setUsualPermissions(const QString &path);

} // namespace dorvane::Files
