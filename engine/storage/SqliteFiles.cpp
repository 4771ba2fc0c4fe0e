#include "engine/storage/SqliteFiles.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <mutex>
#include <system_error>

#include "engine/storage/FileSystem.h"

namespace engine {
namespace {

// The file layer this one stands in front of; everything but xOpen goes to it unchanged.
sqlite3_vfs* real = nullptr;
sqlite3_vfs guard{};

// A log that is there and holds something was written, and flushed with its folder, by an earlier
// commit. SQLite opens a log for creation every time, and the file layer then flushes the folder
// again at the log's first flush; opened as the existing file it is not, which saves a start one
// folder flush a store. A new or empty log is still opened for creation.
bool IsWrittenLog(sqlite3_filename name, int flags) {
    if (!name || (flags & SQLITE_OPEN_WAL) == 0 || (flags & SQLITE_OPEN_CREATE) == 0) return false;
    struct stat info {};
    return ::lstat(name, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    // Refused before anything is opened; the file's methods stay unset, so SQLite closes nothing.
    if (name && !FileSystem::IsRegularFileOrAbsent(name)) {
        file->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    if (IsWrittenLog(name, flags)) {
        int rc = real->xOpen(real, name, file, flags & ~SQLITE_OPEN_CREATE, outFlags);
        if (rc == SQLITE_OK) return rc;
        // Gone in between: made anew as usual.
        file->pMethods = nullptr;
    }
    return real->xOpen(real, name, file, flags, outFlags);
}
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    return real->xDelete(real, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* result) {
    return real->xAccess(real, name, flags, result);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return real->xFullPathname(real, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) {
    return real->xDlOpen(real, name);
}
void DlError(sqlite3_vfs*, int size, char* message) {
    real->xDlError(real, size, message);
}
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return real->xDlSym(real, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) {
    real->xDlClose(real, handle);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
    return real->xRandomness(real, size, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
    return real->xSleep(real, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* now) {
    return real->xCurrentTime(real, now);
}
int GetLastError(sqlite3_vfs*, int size, char* out) {
    return real->xGetLastError(real, size, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    return real->xCurrentTimeInt64(real, now);
}
int SetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
    return real->xSetSystemCall(real, name, call);
}
sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs*, const char* name) {
    return real->xGetSystemCall(real, name);
}
const char* NextSystemCall(sqlite3_vfs*, const char* name) {
    return real->xNextSystemCall(real, name);
}

}  // namespace

bool IsFreshDatabaseFile(const std::filesystem::path& path) {
    std::error_code ec;
    for (const char* suffix : {"-wal", "-journal"})
        if (std::filesystem::exists(std::filesystem::symlink_status(path.string() + suffix, ec))) return false;
    auto status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    if (status.type() != std::filesystem::file_type::regular) return false;
    return std::filesystem::file_size(path, ec) == 0 && !ec;
}

int SyncDatabaseFile(sqlite3* db) {
    sqlite3_file* file = nullptr;
    int rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    if (rc != SQLITE_OK) return rc;
    if (file == nullptr || file->pMethods == nullptr) return SQLITE_OK;
    return file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
}

void GuardSqliteFiles() {
    static std::once_flag once;
    std::call_once(once, [] {
        real = sqlite3_vfs_find(nullptr);
        if (!real) return;
        guard.iVersion = real->iVersion;
        guard.szOsFile = real->szOsFile;
        guard.mxPathname = real->mxPathname;
        guard.zName = "bingo-regular-files";
        guard.xOpen = Open;
        guard.xDelete = Delete;
        guard.xAccess = Access;
        guard.xFullPathname = FullPathname;
        guard.xDlOpen = real->xDlOpen ? DlOpen : nullptr;
        guard.xDlError = real->xDlError ? DlError : nullptr;
        guard.xDlSym = real->xDlSym ? DlSym : nullptr;
        guard.xDlClose = real->xDlClose ? DlClose : nullptr;
        guard.xRandomness = Randomness;
        guard.xSleep = Sleep;
        guard.xCurrentTime = CurrentTime;
        guard.xGetLastError = real->xGetLastError ? GetLastError : nullptr;
        if (real->iVersion >= 2)
            guard.xCurrentTimeInt64 = real->xCurrentTimeInt64 ? CurrentTimeInt64 : nullptr;
        if (real->iVersion >= 3) {
            guard.xSetSystemCall = real->xSetSystemCall ? SetSystemCall : nullptr;
            guard.xGetSystemCall = real->xGetSystemCall ? GetSystemCall : nullptr;
            guard.xNextSystemCall = real->xNextSystemCall ? NextSystemCall : nullptr;
        }
        sqlite3_vfs_register(&guard, 1);
    });
}

}  // namespace engine
