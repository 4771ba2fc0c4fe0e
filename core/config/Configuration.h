#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/config/ConfigurationManager.h"
#include "core/JSONDataSerializer.h"

// The built-in settings record shipped with the package: the application's name and version, its
// ids, service keys, the room catalogue's document and the name of the built-in tag configuration.
// Main thread only.
class Configuration {
public:
    static constexpr const char* ASSET_NAME = "Configuration/Configuration";

    bool enableServerStatistic = false;
    std::string applicationNameForDialogs;
    std::string vipClubName = "Moonfern Harbor Club";
    std::string appsFlyerDevKey;
    std::string devToDevAppKey;
    std::string iosAppId;
    // Dotted numbers.
    std::string applicationVersion = "1.0";
    // Many tag names end in it ("games_" followed by it).
    std::string bundleIdentifier;
    std::string androidBundleIdentifier = "com.tarnvell.gloamfestbingo";
    std::string iosBundleIdentifier;
    // The text resource holding the room catalogue's XML document.
    std::string gameFlow;
    std::vector<std::string> localAssetBundles;
    // The name of the built-in tag configuration.
    std::string configFileName;
    // Where support mails go when the tag configuration names no address.
    std::string supportMail;

    // The record read from ASSET_NAME on first use. A missing or unreadable resource is logged and
    // answered with the initial values; the next call tries to load it again.
    static const Configuration& Instance();
    // Forgets the loaded record so the next call reads the resource again (tests).
    static void Reset();

    // The XML text of the room catalogue; nullopt when the resource is missing.
    std::optional<std::string> GameFlowText() const;
};
BINGO_JSON_RECORD(Configuration, enableServerStatistic, applicationNameForDialogs, vipClubName,
                  appsFlyerDevKey, devToDevAppKey, iosAppId, applicationVersion, bundleIdentifier,
                  androidBundleIdentifier, iosBundleIdentifier, gameFlow, localAssetBundles, configFileName,
                  supportMail)

// A second settings record kind, without settings of its own.
class EditorConfiguration : public SerializableConfiguration<EditorConfiguration> {};
inline void to_json(Json& json, const EditorConfiguration&) {
    json = Json::object();
}
inline void from_json(const Json& json, EditorConfiguration&) {
    JsonIO::BeginRecord(json, "EditorConfiguration");
}
