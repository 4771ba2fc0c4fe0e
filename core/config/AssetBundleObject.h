#pragma once

#include <cstdint>
#include <string>

#include "core/JSONDataSerializer.h"

// A reference to one downloadable content bundle.
class AssetBundleObject {
public:
    // Names of the objects loaded from inside bundles.
    static constexpr const char* Portal = "Portal";
    static constexpr const char* Portal2 = "Portal2";
    static constexpr const char* Portal4 = "Portal4";
    static constexpr const char* Puzzle = "Puzzle";
    static constexpr const char* LobbyPortal = "LobbyPortal";
    static constexpr const char* Logo = "Logo";
    static constexpr const char* Splash = "Background";
    static constexpr const char* PortalQuest = "PortalQuest";
    static constexpr const char* QuestIcon = "QuestIcon";
    static constexpr const char* QuestProgressIcon = "QuestProgressIcon";

    // The bundle's address; once a server is set, the server prefix followed by the bare name.
    std::string Url;
    std::uint32_t Crc = 0;

    AssetBundleObject() = default;
    explicit AssetBundleObject(std::string url, std::uint32_t crc = 0) : Url(std::move(url)), Crc(crc) {}
    virtual ~AssetBundleObject() = default;
    AssetBundleObject(const AssetBundleObject&) = default;
    AssetBundleObject& operator=(const AssetBundleObject&) = default;

    // Prefixes Url with server (plain concatenation) once; an empty Url stays as it is.
    void SetServer(const std::string& server);
    // The bare name kept when the prefix was applied (empty before).
    const std::string& GetFileName() const { return fileName; }
    bool IsServerSet() const { return isServerSet; }

    // The same address.
    bool Equals(const AssetBundleObject& other) const { return Url == other.Url; }
    friend bool operator==(const AssetBundleObject& a, const AssetBundleObject& b) { return a.Equals(b); }

private:
    std::string fileName;
    bool isServerSet = false;
};

void to_json(Json& json, const AssetBundleObject& bundle);
void from_json(const Json& json, AssetBundleObject& bundle);
