/*
 * Converts an offer between its JSON form and OfferData, and completes the asset address of a
 * prefab. Most members go through the shared JsonIO helpers; ui_data is handled by hand because it
 * is a list of named screens stored as a JSON object.
 */
#include "monetization/OfferData.h"

// Keeps the relative path as fileName and puts the server in front of the address: "S/" and
// "a.bundle" give "S/a.bundle". Call it once, as a second call would add the server again.
void PrefabData::SetServer(const std::string& server) {
    if (assetBundleUrl.empty()) return;
    fileName = assetBundleUrl;
    assetBundleUrl = server + assetBundleUrl;
}

namespace {

Json WriteScreens(const std::vector<std::pair<std::string, OfferUIData>>& screens) {
    Json object = Json::object();
    // Of two screens with the same key, the later one wins.
    for (const auto& [key, screen] : screens) object[key] = JsonIO::Write(screen);
    return object;
}

// The screens in the order the configuration lists them.
void ReadScreens(const Json& json, std::vector<std::pair<std::string, OfferUIData>>& screens) {
    if (!json.is_object()) JsonIO::ThrowConversion(json, "object");
    // Filled aside and moved over at the end, so a bad screen leaves the caller's list as it was.
    std::vector<std::pair<std::string, OfferUIData>> result;
    for (const auto& [key, item] : json.items()) {
        OfferUIData screen;
        try {
            JsonIO::Read(item, screen);
        } catch (const JsonException& e) {
            // Adds the screen's key to the error, so that it tells which screen failed.
            throw e.InMember(key);
        }
        result.emplace_back(key, std::move(screen));
    }
    screens = std::move(result);
}

}  // namespace

void to_json(Json& json, const OfferData& offer) {
    json = Json::object();
    JsonIO::WriteMember(json, "time", offer.time);
    JsonIO::WriteMember(json, "locale", offer.locale);
    JsonIO::WriteMember(json, "products", offer.products);
    JsonIO::WriteMember(json, "conditions", offer.conditions);
    JsonIO::WriteMember(json, "conditions_aliases", offer.conditions_aliases);
    JsonIO::WriteMember(json, "ad_data", offer.ad_data);
    // Written directly, so the member is present even when there are no screens.
    json["ui_data"] = WriteScreens(offer.ui_data);
    JsonIO::WriteMember(json, "purchase_successful_popup", offer.purchase_successful_popup);
    JsonIO::WriteMember(json, "confirm_popup", offer.confirm_popup);
    JsonIO::WriteMember(json, "lobby_icon", offer.lobby_icon);
}

void from_json(const Json& json, OfferData& offer) {
    if (!JsonIO::BeginRecord(json, "OfferData")) return;
    JsonIO::ReadMember(json, "time", offer.time);
    JsonIO::ReadMember(json, "locale", offer.locale);
    JsonIO::ReadMember(json, "products", offer.products);
    JsonIO::ReadMember(json, "conditions", offer.conditions);
    JsonIO::ReadMember(json, "conditions_aliases", offer.conditions_aliases);
    JsonIO::ReadMember(json, "ad_data", offer.ad_data);
    // A missing or null ui_data leaves the offer's list unchanged.
    if (const Json* screens = JsonIO::FindMember(json, "ui_data"); screens && !screens->is_null()) {
        try {
            ReadScreens(*screens, offer.ui_data);
        } catch (const JsonException& e) {
            throw e.InMember("ui_data");
        }
    }
    JsonIO::ReadMember(json, "purchase_successful_popup", offer.purchase_successful_popup);
    JsonIO::ReadMember(json, "confirm_popup", offer.confirm_popup);
    JsonIO::ReadMember(json, "lobby_icon", offer.lobby_icon);
    // Repeats the names read above. A new member belongs here, in the reading and in to_json.
    JsonIO::CheckMembers(json, "OfferData",
                         {"time", "locale", "products", "conditions", "conditions_aliases", "ad_data",
                          "ui_data", "purchase_successful_popup", "confirm_popup", "lobby_icon"});
}
