#pragma once

#include <filesystem>

struct sqlite3;

namespace engine {

// Makes the process's default SQLite file layer refuse any file that is there and is not a regular
// file (a FIFO, a device, a socket in the place of a database or of its journal): SQLite would block
// in open() or read() on it. The open fails as SQLITE_CANTOPEN with the path in the error log, so a
// store treats it as a file it cannot open now. Every connection opened without a named file layer
// is covered, whoever opens it; the preference stores call this before they open, so it is in place
// from the world's first store on. Idempotent and safe from any thread.
void GuardSqliteFiles();

// True when the database file is absent or empty and has no log or journal beside it: a database made
// there holds nothing yet, so its set-up needs no flush until its first commit.
bool IsFreshDatabaseFile(const std::filesystem::path& path);

// Flushes the connection's main database file through its file layer; an SQLite result code.
int SyncDatabaseFile(sqlite3* db);

}  // namespace engine
