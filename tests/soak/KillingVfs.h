#pragma once

#include <string>

// A SQLite file layer over the default one that can stop the process in the middle of a save: once
// armed, the chosen write or sync of the preference store (its database, journal or log) tells the
// watching parent through a pipe and waits there to be killed. Every write before the commit point
// is a candidate, so the kill lands anywhere inside the save's transaction.
namespace soak {

// Registers the layer as SQLite's default, watching the files whose names end with `fileName` (and
// its "-journal" and "-wal"); call before any database is opened.
void InstallKillingVfs(const std::string& fileName);
// From now on, the (skip + 1)-th write or sync of a watched file before a commit writes one byte to
// `fd` and blocks for good.
void ArmKill(int skip, int fd);
bool KillArmed();

}  // namespace soak
