#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/XPMode.h"

// The popup template table, the text resource "Popups": for each experience track, the template
// paths of each popup key. Every key the game opens has a Classic entry; VIP holds the keys whose
// VIP look differs.
struct PopupsPathConfig {
    std::map<std::string, std::vector<std::string>> Classic;
    std::map<std::string, std::vector<std::string>> VIP;
};
BINGO_JSON_RECORD(PopupsPathConfig, Classic, VIP)

// Chooses the template path of a popup key on the current track.
class PopupPathProvider {
public:
    static constexpr const char* RESOURCE_PATH = "Popups";

    PopupPathProvider() = default;
    explicit PopupPathProvider(PopupsPathConfig config);
    // The table of the text resource "Popups"; an unreadable one is logged and gives an empty table.
    static PopupPathProvider FromResources();

    XPMode CurrentMode = XPMode::Classic;

    // The VIP paths when on the VIP track and the VIP table has the key, else the Classic ones; of
    // several paths one is picked at random on every call. A key without paths is logged under
    // "POPUPS_MANAGER" and gives nothing.
    std::optional<std::string> GetPath(std::string_view popupName) const;
    // Every template path of the key on both tracks, without a complaint for an unknown key.
    std::vector<std::string> AllPaths(std::string_view popupName) const;

private:
    std::map<std::string, std::vector<std::string>> classic;
    std::map<std::string, std::vector<std::string>> vip;
};
