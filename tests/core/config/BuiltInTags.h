#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/config/ITagConfigProvider.h"
#include "core/JSONDataSerializer.h"
#include "engine/storage/TextResources.h"

// The built-in tag configuration as a JSON object, for tests that start from it and change a tag.
inline Json BuiltInTags() {
    std::optional<std::string> text = engine::TextResources::Load("Configuration/TagConfig");
    if (!text) ADD_FAILURE() << "Configuration/TagConfig is missing";
    return text ? Json::parse(*text) : Json::object();
}

// A tag configuration over a JSON object held as it is (no text round trip).
class JsonTagConfigProvider : public ITagConfigProvider {
public:
    explicit JsonTagConfigProvider(Json tags) : tags(std::move(tags)) {}
    engine::Event<>& Changed() override { return changed; }
    engine::Event<>& FirebaseActivated() override { return firebaseActivated; }
    bool TryGetValueFromFirebase(const std::string&, std::string& value) override {
        value.clear();
        return false;
    }
    std::optional<FirebaseConfigItem> GetFirebaseConfigItem() override { return std::nullopt; }
    const std::optional<ConfigData>& LoadedConfigData() const override { return loaded; }
    void ForceLoadConfig(const std::string&) override {}
    void LoadConfig() override {}
    const Json* FindTag(std::string_view key) const override {
        auto it = tags.find(std::string(key));
        return it == tags.end() ? nullptr : &*it;
    }

private:
    Json tags;
    engine::Event<> changed;
    engine::Event<> firebaseActivated;
    std::optional<ConfigData> loaded;
};

inline std::unique_ptr<ITagConfigProvider> ProviderOf(Json tags) {
    return std::make_unique<JsonTagConfigProvider>(std::move(tags));
}
