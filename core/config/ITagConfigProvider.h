#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/JSONDataSerializer.h"
#include "engine/Event.h"

// A required tag that the configuration does not have.
class TagNotFoundException : public std::runtime_error {
public:
    explicit TagNotFoundException(const std::string& key)
        : std::runtime_error(key + " not found in tagConfig") {}
};

// One candidate configuration of the remote record "tag_configs".
struct FirebaseConfigItem {
    std::string MaxAppVersion;
    std::string MaxUserCreationTime;
    std::string URL;
    std::string Description;
};
BINGO_JSON_RECORD(FirebaseConfigItem, MaxAppVersion, MaxUserCreationTime, URL, Description)

// What is loaded: the archive address, its description and the configuration's file name.
class ConfigData {
public:
    std::string ConfigUrl;
    std::string Description;

    // The configuration's name: UrlUtilities::GetFileNameByUrl(ConfigUrl), computed on first read and
    // kept. Two candidates with the same name are the same configuration.
    const std::string& ConfigFile() const;
    void SetConfigFile(std::string value) { configFile = std::move(value); }

private:
    mutable std::optional<std::string> configFile;
};

// The tag configuration as every reader sees it: one JSON object of named tags.
class ITagConfigProvider {
public:
    virtual ~ITagConfigProvider() = default;

    // Raised after a newly downloaded configuration has replaced the tags.
    virtual engine::Event<>& Changed() = 0;
    // Raised each time the remote configuration has been fetched and activated.
    virtual engine::Event<>& FirebaseActivated() = 0;
    virtual bool TryGetValueFromFirebase(const std::string& key, std::string& value) = 0;
    virtual std::optional<FirebaseConfigItem> GetFirebaseConfigItem() = 0;
    virtual const std::optional<ConfigData>& LoadedConfigData() const = 0;
    virtual void ForceLoadConfig(const std::string& url) = 0;
    virtual void LoadConfig() = 0;

    // The tag's value, matched by exact name; nullptr when absent.
    virtual const Json* FindTag(std::string_view key) const = 0;

    // Typed lookups. A value of the wrong shape throws the serializer's JsonException.
    template <class T>
    bool TryGetObjectByTag(std::string_view key, T& value) const {
        const Json* tag = FindTag(key);
        if (!tag) {
            value = T{};
            return false;
        }
        value = T{};
        if (tag->is_null()) return true;
        // Enumeration numbers must name a value; a failure names the tag it lies in.
        JsonIO::SettingsScope strict(StrictSettings());
        try {
            JsonIO::Read(*tag, value);
        } catch (const JsonException& e) {
            throw e.InMember(key);
        }
        return true;
    }

    // A required number that is null is as good as missing: 0 in its place would be taken silently.
    template <class T>
    T GetRequiredObjectByTag(std::string_view key) const {
        T value{};
        if (!TryGetObjectByTag(key, value)) throw TagNotFoundException(std::string(key));
        if constexpr (std::is_arithmetic_v<T>) {
            if (const Json* tag = FindTag(key); tag && tag->is_null())
                throw JsonException("A required number is null.", std::string(key));
        }
        return value;
    }

    template <class T>
    T GetObjectByTag(std::string_view key) const {
        T value{};
        TryGetObjectByTag(key, value);
        return value;
    }

    static const JsonSerializerSettings& StrictSettings() {
        static const JsonSerializerSettings settings = [] {
            JsonSerializerSettings s;
            s.strictEnumerations = true;
            return s;
        }();
        return settings;
    }

    // The same lookup on a given object.
    template <class T>
    static bool GetObjectByTag(std::string_view key, const Json& object, T& value) {
        value = T{};
        if (!object.is_object()) return false;
        auto it = object.find(std::string(key));
        if (it == object.end()) return false;
        if (!it->is_null()) JsonIO::Read(*it, value);
        return true;
    }
};
