/*
 * Puts a forwarding layer between SQLite and its default file layer and counts the sync calls that
 * pass through it. The constructor fills the shared state and makes the layer the default; Open
 * then wraps each file and marks whether it lies in the watched folder, and Sync reads that mark.
 * A second hook, on the unix layer's system calls, counts folder openings. The destructor takes
 * both out again. Databases must be opened while the counter lives, as a connection keeps the
 * layer it was opened with.
 */
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

namespace testsupport {

// Counts the flushes (xSync) SQLite asks of the files inside one folder while it lives, through a
// file layer put in front of the process's default one. A flush of a new log also flushes its folder
// inside the same call: those are counted apart, as the folder openings of the unix file layer for a
// flush. One at a time.
class SqliteSyncCounter {
public:
    explicit SqliteSyncCounter(const std::filesystem::path& folder) {
        // The closing slash keeps neighbours out: "/tmp/a/" does not match "/tmp/ab/x.db".
        prefix() = std::filesystem::absolute(folder).string() + "/";
        count().store(0);
        below() = sqlite3_vfs_find(nullptr);
        // A copy keeps the default layer's other functions and its private data, so deleting or
        // checking files works as before; only the name, the file size and the open call differ.
        layer() = *below();
        layer().zName = "sync-counter";
        // SQLite allocates this many bytes for each open file: the wrapper and, right behind it,
        // the room the real layer needs.
        layer().szOsFile = static_cast<int>(sizeof(File)) + below()->szOsFile;
        layer().xOpen = Open;
        layer().pNext = nullptr;
        sqlite3_vfs_register(&layer(), 1);
        folderCount().store(0);
        // The system call functions exist only from version 3 of the layer structure.
        if (sqlite3_vfs* unix = sqlite3_vfs_find("unix"); unix && unix->iVersion >= 3) {
            openDirectory() = reinterpret_cast<OpenDirectoryCall>(unix->xGetSystemCall(unix, "openDirectory"));
            if (openDirectory())
                unix->xSetSystemCall(unix, "openDirectory", reinterpret_cast<sqlite3_syscall_ptr>(CountedOpenDirectory));
        }
    }
    ~SqliteSyncCounter() {
        // The original call goes back before the pointer is cleared, since CountedOpenDirectory
        // calls through that pointer.
        if (sqlite3_vfs* unix = sqlite3_vfs_find("unix"); unix && openDirectory())
            unix->xSetSystemCall(unix, "openDirectory", reinterpret_cast<sqlite3_syscall_ptr>(openDirectory()));
        openDirectory() = nullptr;
        sqlite3_vfs_register(below(), 1);
        sqlite3_vfs_unregister(&layer());
    }
    SqliteSyncCounter(const SqliteSyncCounter&) = delete;
    SqliteSyncCounter& operator=(const SqliteSyncCounter&) = delete;

    int Count() const { return count().load(); }
    // Flushes of the folder itself (the unix layer's; -1 where it cannot be watched).
    int FolderFlushes() const { return openDirectory() ? folderCount().load() : -1; }

private:
    // The head must stay the first member, because SQLite's file pointer is cast straight to this
    // type. The real file starts just past the end of it.
    struct File {
        sqlite3_file head;
        bool counted;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    // SQLite calls plain functions that carry no counter object, so the state they share lives in
    // statics.
    static std::string& prefix() {
        static std::string value;
        return value;
    }
    static std::atomic<int>& count() {
        static std::atomic<int> value{0};
        return value;
    }
    using OpenDirectoryCall = int (*)(const char*, int*);
    static OpenDirectoryCall& openDirectory() {
        static OpenDirectoryCall value = nullptr;
        return value;
    }
    static std::atomic<int>& folderCount() {
        static std::atomic<int> value{0};
        return value;
    }
    // The unix layer opens a file's folder only to flush it.
    static int CountedOpenDirectory(const char* file, int* fd) {
        if (file && std::strncmp(file, prefix().c_str(), prefix().size()) == 0) ++folderCount();
        return openDirectory()(file, fd);
    }
    static sqlite3_vfs*& below() {
        static sqlite3_vfs* value = nullptr;
        return value;
    }
    static sqlite3_vfs& layer() {
        static sqlite3_vfs value{};
        return value;
    }
    static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static sqlite3_file* Real(sqlite3_file* f) { return Of(f)->real(); }

    static int Close(sqlite3_file* f) { return Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK; }
    static int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), p, n, o); }
    static int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
        return Real(f)->pMethods->xWrite(Real(f), p, n, o);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
    static int Sync(sqlite3_file* f, int flags) {
        // Counted before the real call, so a flush that fails counts too.
        if (Of(f)->counted) ++count();
        return Real(f)->pMethods->xSync(Real(f), flags);
    }
    static int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
    static int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
    static int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
    static int CheckReservedLock(sqlite3_file* f, int* out) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
    }
    static int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
    static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
    static int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
    }
    static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
        return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
    static int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }

    static const sqlite3_io_methods* Methods() {
        // Version 2 includes the shared memory calls that write-ahead logging uses. SQLite does
        // not look for the last two, the memory-mapping calls, below version 3.
        static const sqlite3_io_methods methods = {2,         Close,    Read,          Write,       Truncate,
                                                   Sync,      FileSize, Lock,          Unlock,      CheckReservedLock,
                                                   FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock,
                                                   ShmBarrier, ShmUnmap, nullptr,   nullptr};
        return &methods;
    }

    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        File* file = Of(f);
        // SQLite closes a file after a failed open only if its methods are set. They stay null
        // until the real open succeeds, and a real file left half open is closed here instead.
        file->head.pMethods = nullptr;
        file->real()->pMethods = nullptr;
        int rc = below()->xOpen(below(), name, file->real(), flags, outFlags);
        if (rc != SQLITE_OK || !file->real()->pMethods) {
            if (file->real()->pMethods) file->real()->pMethods->xClose(file->real());
            return rc;
        }
        // A temporary file has no name and is not counted. Logs and journals beside a database
        // share its folder, so they are.
        file->counted = name && std::strncmp(name, prefix().c_str(), prefix().size()) == 0;
        file->head.pMethods = Methods();
        return SQLITE_OK;
    }
};

}  // namespace testsupport
