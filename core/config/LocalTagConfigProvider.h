#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/config/ITagConfigProvider.h"

namespace TagConfigUtility {

// A tag configuration held in memory: the provider of the validation dry run, and a way to change
// tags and write a configuration back as text. Its events are never raised and it knows no remote
// configuration.
class LocalTagConfigProvider : public ITagConfigProvider {
public:
    // Parses the text as the tag object; text that is not a JSON object throws JsonException.
    explicit LocalTagConfigProvider(std::string_view configJsonText);

    engine::Event<>& Changed() override { return changed; }
    engine::Event<>& FirebaseActivated() override { return firebaseActivated; }
    bool TryGetValueFromFirebase(const std::string& key, std::string& value) override;
    std::optional<FirebaseConfigItem> GetFirebaseConfigItem() override { return std::nullopt; }
    const std::optional<ConfigData>& LoadedConfigData() const override { return loadedConfigData; }
    void ForceLoadConfig(const std::string&) override {}
    void ForceLoadConfig() {}
    void LoadConfig() override {}
    const Json* FindTag(std::string_view key) const override;

    const Json& Tags() const { return tags; }

    // Stores the value's JSON under the key: a present tag is replaced in place, a new one is added
    // at the end.
    template <class T>
    void SetObjectByTag(const std::string& key, const T& value) {
        tags[key] = JsonIO::Write(value);
    }

    // Compact layout: "{" on its own line, one tag per line as its name and compact value, tags
    // separated by "," at the end of the line and an empty line, "}" on its own line ("{}" when empty).
    std::string Serialize() const { return Serialize(tags); }
    static std::string Serialize(const Json& tags);
    // The indented JSON of the whole object.
    std::string SerializeIntended() const { return SerializeIntended(tags); }
    static std::string SerializeIntended(const Json& tags);

private:
    engine::Event<> changed;
    engine::Event<> firebaseActivated;
    Json tags;
    std::optional<ConfigData> loadedConfigData = ConfigData{};
};

}  // namespace TagConfigUtility

using TagConfigUtility::LocalTagConfigProvider;

// The writer of the compact layout. It writes any tag object; reading with it is not supported.
class BingoTagConfigJsonWriteConverter {
public:
    static bool CanConvert() { return true; }
    static bool CanRead() { return false; }
    static std::string WriteJson(const Json& tags);
    // Throws std::logic_error.
    [[noreturn]] static Json ReadJson(std::string_view text);
};
