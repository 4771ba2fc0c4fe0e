#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace engine {

// The key-value preference store: 32-bit int, 32-bit float and string values under string keys.
//
// Every setter changes the values in memory at once; nothing reaches the disk until Save(), which
// writes all pending changes in one SQLite transaction (a save is never half-written) in a
// write-ahead log synced at every commit, so a save that returned true survives the process being
// killed (or the power cut) right after. The log stays beside the file when the store closes: the
// file and its "-wal" together hold the store.
// The destructor does not save: like the platform's store, unsaved changes are written only by
// Save(), which the application calls on quit.
//
// A key read as the wrong type answers the caller's default (GetInt on a string key gives the
// default); setting a key with another type replaces it.
//
// A file that is not a database, is corrupt, or is another program's database (tables, none of them
// ours), and a FIFO, device or socket in the file's place (SQLite would block on it), is renamed to
// "<file>.corrupt-<unix time>", the error is logged with both paths and the store starts empty on a
// fresh file; such a thing in the place of the journal is renamed alone, and the file is opened as
// usual. Any other failure to open (no permission, no free file descriptor, a lock, an I/O error, a
// folder in the file's place) leaves the file alone: the store works in memory only, with the error
// in the log, and every Save() reports false without touching the file. So does a store whose fresh
// file cannot be made.
//
// Main thread only.
class PreferenceStore {
public:
    using Value = std::variant<std::int32_t, float, std::string>;

    // A store that lives in memory only; Save() commits to memory and always succeeds.
    PreferenceStore();
    explicit PreferenceStore(std::filesystem::path file);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    void SetInt(const std::string& key, std::int32_t value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, std::string_view value);

    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, std::string_view defaultValue = {}) const;
    // The raw value, whatever its type; nullopt when absent.
    std::optional<Value> Get(const std::string& key) const;

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes every pending change in one transaction. False (and the error logged) when the
    // write failed; the changes then stay pending and the next Save() tries again.
    bool Save();

    // Number of keys changed since the last successful save (a pending DeleteAll counts as one).
    std::size_t PendingChanges() const;
    std::size_t Count() const { return values_.size(); }

    // Empty for a memory-only store.
    const std::filesystem::path& File() const { return file_; }
    // True while the store writes to its file (false for memory-only or after a failed open).
    bool IsPersistent() const { return db_ != nullptr; }
    // The next `count` saves of a file-backed store fail as a write error would: rolled back,
    // logged, the changes kept pending.
    void FailNextSavesForTests(int count);

    // The store the game's preferences live in, and the platform's default shared preferences
    // (where the consent form leaves the IAB TCF keys). The world sets both; until then each
    // answers a memory-only store and logs an error once, so nothing crashes.
    static PreferenceStore& Main();
    static void SetMain(PreferenceStore* store);
    static PreferenceStore& SharedDefault();
    static void SetSharedDefault(PreferenceStore* store);

private:
    void Open();
    bool TryOpen(std::string& error, bool& corrupt);
    bool LoadAll(std::string& error, bool& corrupt);
    void MoveAside(const std::string& reason);
    void Close();
    void Set(const std::string& key, Value value);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;
    // nullopt marks a deleted key.
    std::map<std::string, std::optional<Value>, std::less<>> pending_;
    bool pendingDeleteAll_ = false;
    bool warnedMemoryOnly_ = false;
    int scriptedSaveFailures_ = 0;
};

}  // namespace engine
