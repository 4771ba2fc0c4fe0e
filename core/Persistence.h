#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {
class PreferenceStore;
}

// A save that did not reach the disk. The changes stay pending and the next save tries again.
class PersistenceException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The game's access to its local key-value state. Booleans are stored as the integer 1 or 0 and
// read as true when the stored integer is above 0; 64-bit integers are stored as invariant decimal
// text. Main thread only.
class IPersistance {
public:
    virtual ~IPersistance() = default;

    virtual float GetFloat(const std::string& key, float defaultValue) = 0;
    virtual std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) = 0;
    virtual bool GetBool(const std::string& key, bool defaultValue) = 0;
    virtual void SetBool(const std::string& key, bool value) = 0;
    // A null default is answered as null.
    virtual std::optional<std::string> GetString(const std::string& key,
                                                 const std::optional<std::string>& defaultValue) = 0;
    // Writes every change to the disk; throws PersistenceException when the write failed.
    virtual void Save() = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetInt(const std::string& key, std::int32_t value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void SetLong(const std::string& key, std::int64_t value) = 0;
    virtual std::int64_t GetLong(const std::string& key, std::int64_t defaultValue) = 0;
    virtual bool HasKey(const std::string& key) = 0;
};

// IPersistance over an engine preference store: a fixed one, one found anew on every call, or
// (default) engine::PreferenceStore::Main(), so the store the world installs later is the one used.
class PreferenceStorePersistance : public IPersistance {
public:
    using StoreProvider = std::function<engine::PreferenceStore&()>;

    PreferenceStorePersistance();
    explicit PreferenceStorePersistance(engine::PreferenceStore& store);
    explicit PreferenceStorePersistance(StoreProvider storeProvider);

    float GetFloat(const std::string& key, float defaultValue) override;
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) override;
    bool GetBool(const std::string& key, bool defaultValue) override;
    void SetBool(const std::string& key, bool value) override;
    std::optional<std::string> GetString(const std::string& key,
                                         const std::optional<std::string>& defaultValue) override;
    void Save() override;
    void SetFloat(const std::string& key, float value) override;
    void SetInt(const std::string& key, std::int32_t value) override;
    void SetString(const std::string& key, const std::string& value) override;
    void DeleteKey(const std::string& key) override;
    void SetLong(const std::string& key, std::int64_t value) override;
    std::int64_t GetLong(const std::string& key, std::int64_t defaultValue) override;
    bool HasKey(const std::string& key) override;

private:
    engine::PreferenceStore& Store() const;
    StoreProvider storeProvider_;
};

// The static entry point every part of the game uses for its local state.
class PersistenceManager {
public:
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void DeleteKey(const std::string& key);
    static bool GetBool(const std::string& key, bool defaultValue = false);
    static void SetBool(const std::string& key, bool value);
    static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0);
    static void SetLong(const std::string& key, std::int64_t value);
    static std::int64_t GetLong(const std::string& key, std::int64_t defaultValue = 0);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    // With a nullable default (std::nullopt or an optional string) the answer is nullable too.
    template <class T>
    requires std::same_as<std::remove_cvref_t<T>, std::optional<std::string>> ||
        std::same_as<std::remove_cvref_t<T>, std::nullopt_t>
    static std::optional<std::string> GetString(const std::string& key, T&& defaultValue) {
        return Persistence().GetString(key, std::optional<std::string>(std::forward<T>(defaultValue)));
    }
    // Throws PersistenceException when the write failed (the changes stay pending).
    static void Save();
    static void SetFloat(const std::string& key, float value);
    static void SetInt(const std::string& key, std::int32_t value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);

    // The implementation behind the facade: by default a PreferenceStorePersistance over
    // engine::PreferenceStore::Main(), made on first use. The application or a test may put its
    // own; nullptr goes back to the default.
    static IPersistance& Persistence();
    static void SetPersistence(std::unique_ptr<IPersistance> persistence);
};

// Parses 64-bit integer text as the game's stored longs are read: optional blanks, an optional
// '+' or '-', ASCII digits, optional blanks (and trailing NULs); nullopt when it is anything else
// or out of range.
std::optional<std::int64_t> ParseInvariantInt64(std::string_view text);
