#include "soak/KillingVfs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

namespace soak {
namespace {

sqlite3_vfs* base = nullptr;
sqlite3_vfs layer;

std::string watchedName;
std::atomic<bool> armed{false};
std::atomic<int> remaining{0};
int killFd = -1;

// Which of the store's files a file is: a kill lands only where the save has not yet committed.
// With a rollback journal the commit is the journal's deletion, so every write and sync of the
// journal and of the database counts; with the write-ahead log it is the log's last frame, so only
// the log's writes count (its sync, and the checkpoint's writes into the database, come after).
enum class Role { None, Database, Journal, Log };

struct File {
    sqlite3_file head;
    Role role;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

// Rollback journals of the store open now: the database is written before the commit only then.
std::atomic<int> openJournals{0};

File* Of(sqlite3_file* f) {
    return reinterpret_cast<File*>(f);
}

bool EndsWith(const char* name, const std::string& tail) {
    if (!name) return false;
    std::size_t n = std::strlen(name);
    return n >= tail.size() && std::memcmp(name + n - tail.size(), tail.c_str(), tail.size()) == 0;
}

// A write or sync of the watched files before the commit: the armed one reports and waits for the
// parent's SIGKILL.
void Checkpoint(File* f, bool isSync) {
    bool beforeCommit = false;
    switch (f->role) {
        case Role::None: break;
        case Role::Journal: beforeCommit = true; break;
        case Role::Database: beforeCommit = openJournals.load() > 0; break;
        case Role::Log: beforeCommit = !isSync; break;
    }
    if (!beforeCommit || !armed.load()) return;
    if (remaining.fetch_sub(1) > 0) return;
    char byte = 'K';
    while (::write(killFd, &byte, 1) < 0) {
    }
    for (;;) ::pause();
}

int Close(sqlite3_file* f) {
    if (Of(f)->role == Role::Journal) --openJournals;
    sqlite3_file* r = Of(f)->real();
    int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    return rc;
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xRead(r, p, n, o);
}
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    Checkpoint(Of(f), false);
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xWrite(r, p, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    Checkpoint(Of(f), true);
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xTruncate(r, size);
}
int Sync(sqlite3_file* f, int flags) {
    Checkpoint(Of(f), true);
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xSync(r, flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xFileSize(r, size);
}
int Lock(sqlite3_file* f, int level) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xLock(r, level);
}
int Unlock(sqlite3_file* f, int level) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xUnlock(r, level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xCheckReservedLock(r, out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xFileControl(r, op, arg);
}
int SectorSize(sqlite3_file* f) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xSectorSize(r);
}
int DeviceCharacteristics(sqlite3_file* f) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xDeviceCharacteristics(r);
}
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xShmMap(r, page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xShmLock(r, offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    sqlite3_file* r = Of(f)->real();
    r->pMethods->xShmBarrier(r);
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xShmUnmap(r, deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xFetch(r, o, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xUnfetch(r, o, p);
}

// The methods offered match the real file's version, so SQLite never calls one the file lacks.
const sqlite3_io_methods kMethods[4] = {
    {},
    {1, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl, SectorSize,
     DeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {2, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl, SectorSize,
     DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, nullptr, nullptr},
    {3, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl, SectorSize,
     DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch},
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = Of(f);
    file->head.pMethods = nullptr;
    sqlite3_file* r = file->real();
    r->pMethods = nullptr;
    int rc = base->xOpen(base, name, r, flags, outFlags);
    if (rc != SQLITE_OK || !r->pMethods) {
        // SQLite calls xClose only when the layer's own methods are set.
        if (r->pMethods) r->pMethods->xClose(r);
        return rc;
    }
    file->role = Role::None;
    if (!watchedName.empty()) {
        if (EndsWith(name, watchedName)) file->role = Role::Database;
        else if (EndsWith(name, watchedName + "-journal")) file->role = Role::Journal;
        else if (EndsWith(name, watchedName + "-wal")) file->role = Role::Log;
    }
    if (file->role == Role::Journal) ++openJournals;
    int version = r->pMethods->iVersion;
    if (version < 1) version = 1;
    if (version > 3) version = 3;
    file->head.pMethods = &kMethods[version];
    return SQLITE_OK;
}

}  // namespace

void InstallKillingVfs(const std::string& fileName) {
    if (base) return;
    watchedName = fileName;
    base = sqlite3_vfs_find(nullptr);
    layer = *base;
    layer.zName = "soak-kill";
    layer.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    layer.xOpen = Open;
    layer.pNext = nullptr;
    sqlite3_vfs_register(&layer, 1);
}

void ArmKill(int skip, int fd) {
    killFd = fd;
    remaining.store(skip);
    armed.store(true);
}

bool KillArmed() {
    return armed.load();
}

}  // namespace soak
