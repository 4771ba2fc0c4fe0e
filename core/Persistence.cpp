/*
 * Sends static calls for local key-value state to one replaceable implementation, by default one
 * that forwards to an engine preference store. A facade call goes through
 * PersistenceManager::Persistence(), which fills the shared slot in Current() when it is empty,
 * and the default object then asks its provider for the store on every operation. Setters only
 * hand values to the store, so a caller that needs them on the disk must finish with Save().
 */
#include "core/Persistence.h"

#include <charconv>

#include "engine/runtime/Convert.h"
#include "engine/storage/PreferenceStore.h"

namespace {

// A function-local static is built on the first call, so code that runs during another file's
// static initialisation still finds a constructed pointer.
std::unique_ptr<IPersistance>& Current() {
    static std::unique_ptr<IPersistance> persistence;
    return persistence;
}

}  // namespace

std::optional<std::int64_t> ParseInvariantInt64(std::string_view text) {
    return engine::TryParseInt64(text);
}

PreferenceStorePersistance::PreferenceStorePersistance()
    : storeProvider_([]() -> engine::PreferenceStore& { return engine::PreferenceStore::Main(); }) {}

// Captures the store by reference and takes no ownership, so the store must outlive this object.
PreferenceStorePersistance::PreferenceStorePersistance(engine::PreferenceStore& store)
    : storeProvider_([&store]() -> engine::PreferenceStore& { return store; }) {}

// An empty provider is accepted here; the first operation that needs the store would then throw
// std::bad_function_call.
PreferenceStorePersistance::PreferenceStorePersistance(StoreProvider storeProvider)
    : storeProvider_(std::move(storeProvider)) {}

engine::PreferenceStore& PreferenceStorePersistance::Store() const {
    return storeProvider_();
}

float PreferenceStorePersistance::GetFloat(const std::string& key, float defaultValue) {
    return Store().GetFloat(key, defaultValue);
}

std::int32_t PreferenceStorePersistance::GetInt(const std::string& key, std::int32_t defaultValue) {
    return Store().GetInt(key, defaultValue);
}

bool PreferenceStorePersistance::GetBool(const std::string& key, bool defaultValue) {
    // The default takes the same integer route as stored values: true goes in as 1 and passes the
    // test. A stored 2 reads as true, a stored -1 as false.
    return Store().GetInt(key, defaultValue ? 1 : 0) > 0;
}

void PreferenceStorePersistance::SetBool(const std::string& key, bool value) {
    Store().SetInt(key, value ? 1 : 0);
}

std::optional<std::string> PreferenceStorePersistance::GetString(
    const std::string& key, const std::optional<std::string>& defaultValue) {
    // Reads the raw value and checks its type, so an entry held as something other than a string
    // gives the default instead of being converted.
    auto value = Store().Get(key);
    if (value) {
        if (const auto* text = std::get_if<std::string>(&*value)) return *text;
    }
    return defaultValue;
}

void PreferenceStorePersistance::Save() {
    // The store has logged why; the caller must not go on as if the change were on the disk.
    if (!Store().Save()) throw PersistenceException("The preferences could not be saved");
}

void PreferenceStorePersistance::SetFloat(const std::string& key, float value) {
    Store().SetFloat(key, value);
}

void PreferenceStorePersistance::SetInt(const std::string& key, std::int32_t value) {
    Store().SetInt(key, value);
}

void PreferenceStorePersistance::SetString(const std::string& key, const std::string& value) {
    Store().SetString(key, value);
}

void PreferenceStorePersistance::DeleteKey(const std::string& key) {
    Store().DeleteKey(key);
}

void PreferenceStorePersistance::SetLong(const std::string& key, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits
    // and ec needs no check. std::to_chars writes no terminator, hence the explicit length.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Store().SetString(key, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

std::int64_t PreferenceStorePersistance::GetLong(const std::string& key, std::int64_t defaultValue) {
    std::string text = Store().GetString(key, "");
    // The optional keeps a failed parse apart from a stored 0: "0" returns 0, while malformed or
    // out-of-range text returns defaultValue.
    return ParseInvariantInt64(text).value_or(defaultValue);
}

bool PreferenceStorePersistance::HasKey(const std::string& key) {
    return Store().HasKey(key);
}

IPersistance& PersistenceManager::Persistence() {
    auto& persistence = Current();
    if (!persistence) persistence = std::make_unique<PreferenceStorePersistance>();
    return *persistence;
}

void PersistenceManager::SetPersistence(std::unique_ptr<IPersistance> persistence) {
    // Destroys the previous implementation at once, so a reference obtained earlier from
    // Persistence() must not be used afterwards. Nothing is saved or carried over here.
    Current() = std::move(persistence);
}

float PersistenceManager::GetFloat(const std::string& key, float defaultValue) {
    return Persistence().GetFloat(key, defaultValue);
}
void PersistenceManager::DeleteKey(const std::string& key) {
    Persistence().DeleteKey(key);
}
bool PersistenceManager::GetBool(const std::string& key, bool defaultValue) {
    return Persistence().GetBool(key, defaultValue);
}
void PersistenceManager::SetBool(const std::string& key, bool value) {
    Persistence().SetBool(key, value);
}
std::int32_t PersistenceManager::GetInt(const std::string& key, std::int32_t defaultValue) {
    return Persistence().GetInt(key, defaultValue);
}
void PersistenceManager::SetLong(const std::string& key, std::int64_t value) {
    Persistence().SetLong(key, value);
}
std::int64_t PersistenceManager::GetLong(const std::string& key, std::int64_t defaultValue) {
    return Persistence().GetLong(key, defaultValue);
}
std::string PersistenceManager::GetString(const std::string& key, const std::string& defaultValue) {
    // The plain string becomes a non-null default, so value_or matters only for an implementation
    // that answers null anyway.
    return Persistence().GetString(key, defaultValue).value_or(std::string());
}
void PersistenceManager::Save() {
    Persistence().Save();
}
void PersistenceManager::SetFloat(const std::string& key, float value) {
    Persistence().SetFloat(key, value);
}
void PersistenceManager::SetInt(const std::string& key, std::int32_t value) {
    Persistence().SetInt(key, value);
}
void PersistenceManager::SetString(const std::string& key, const std::string& value) {
    Persistence().SetString(key, value);
}
bool PersistenceManager::HasKey(const std::string& key) {
    return Persistence().HasKey(key);
}
