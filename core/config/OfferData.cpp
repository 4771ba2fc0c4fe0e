/*
 * Converts offers and location settings to and from JSON and holds the small operations on them:
 * lookups, context merging and address prefixing. The hand-written converters exist beside the
 * record macros because some members are JSON objects kept as vectors of pairs, which preserves
 * their order. The helpers build such a vector completely before replacing the target, and add the
 * member's key to an error on its way out, so nested failures pass through each enclosing level.
 */
#include "core/config/OfferData.h"

#include <functional>


// A value without a name is written as its decimal number, which ParseScenarioLocation does not
// accept back.
std::string ToString(ScenarioLocation location) {
    if (auto name = JsonIO::EnumName(location)) return std::string(*name);
    return std::to_string(static_cast<std::int32_t>(location));
}

// Tries the name first, then plain digits: "7" and "007" both give 7, while a sign, a blank or
// empty text gives no value. The number must also belong to a named location.
std::optional<ScenarioLocation> ParseScenarioLocation(std::string_view text) {
    if (auto named = JsonIO::EnumFromName<ScenarioLocation>(text)) return named;
    std::int32_t number = 0;
    bool digits = !text.empty();
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    // Nine digits reach at most 999999999, which fits 32 bits, so the sum below cannot overflow.
    if (!digits || text.size() > 9) return std::nullopt;
    for (char c : text) number = number * 10 + (c - '0');
    if (!JsonIO::EnumName(static_cast<ScenarioLocation>(number))) return std::nullopt;
    return static_cast<ScenarioLocation>(number);
}

std::size_t PrefabData::GetHashCode() const {
    std::size_t hash = std::hash<std::string>()(assetBundleUrl);
    hash = hash * 397 ^ std::hash<std::string>()(prefabName);
    return hash * 397 ^ crc;
}

void ActionData::MergeContext(const Json& productContext) {
    // A product without settings has a null context and changes nothing.
    if (!productContext.is_object()) return;
    if (!context.is_object()) {
        context = productContext;
        return;
    }
    // The merge is one level deep: a nested object under the same key is replaced whole, not
    // combined.
    for (const auto& [key, value] : productContext.items()) context[key] = value;
}

// Call it once per loaded object: a second call would take the prefixed address as the file name
// and prefix it again. No separator is added, so "srv/" and "a/b" give "srv/a/b" with the file
// name "a/b".
void PrefabData::SetServer(const std::string& server) {
    if (assetBundleUrl.empty()) return;
    fileName = assetBundleUrl;
    assetBundleUrl = server + assetBundleUrl;
}

namespace {

Json WriteScreens(const std::vector<std::pair<std::string, OfferUIData>>& screens) {
    Json object = Json::object();
    for (const auto& [key, screen] : screens) object[key] = JsonIO::Write(screen);
    return object;
}

// The screens in the order the configuration lists them.
void ReadScreens(const Json& json, std::vector<std::pair<std::string, OfferUIData>>& screens) {
    if (!json.is_object()) JsonIO::ThrowConversion(json, "object");
    std::vector<std::pair<std::string, OfferUIData>> result;
    for (const auto& [key, item] : json.items()) {
        OfferUIData screen;
        try {
            JsonIO::Read(item, screen);
        } catch (const JsonException& e) {
            throw e.InMember(key);
        }
        result.emplace_back(key, std::move(screen));
    }
    // Replaced only after every screen was read, so an error leaves the previous screens in place.
    screens = std::move(result);
}

// An object read into pairs in the order the configuration lists them.
template <class K, class V>
void ReadOrdered(const Json& json, std::vector<std::pair<K, V>>& pairs) {
    if (!json.is_object()) JsonIO::ThrowConversion(json, "object");
    std::vector<std::pair<K, V>> result;
    for (const auto& [key, item] : json.items()) {
        try {
            V value{};
            // A null entry keeps its key, with a default value.
            if (!item.is_null()) JsonIO::Read(item, value);
            // The key is converted inside the try block too, so a key that cannot be read is
            // reported under its own name.
            result.emplace_back(JsonIO::KeyText<K>::Read(key), std::move(value));
        } catch (const JsonException& e) {
            throw e.InMember(key);
        }
    }
    pairs = std::move(result);
}

template <class K, class V>
Json WriteOrdered(const std::vector<std::pair<K, V>>& pairs) {
    Json object = Json::object();
    for (const auto& [key, value] : pairs) object[JsonIO::KeyText<K>::Write(key)] = JsonIO::Write(value);
    return object;
}

// An absent or null member leaves pairs as they were, which keeps the defaults of a fresh record.
template <class K, class V>
void ReadOrderedMember(const Json& json, std::string_view name, std::vector<std::pair<K, V>>& pairs) {
    const Json* member = JsonIO::FindMember(json, name);
    if (!member || member->is_null()) return;
    try {
        ReadOrdered(*member, pairs);
    } catch (const JsonException& e) {
        throw e.InMember(name);
    }
}

}  // namespace

// Returns the first match of a linear search. The pointer refers into offersCategories and lasts
// only until that vector changes. A category listed without groups gives an empty list, not null.
const std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>>* RawLocationConfig::FindCategory(
    OfferCategory category) const {
    for (const auto& [key, groups] : offersCategories)
        if (key == category) return &groups;
    return nullptr;
}

void to_json(Json& json, const RawLocationConfig& config) {
    json = Json::object();
    json["scenarios"] = WriteOrdered(config.scenarios);
    Json categories = Json::object();
    for (const auto& [category, groups] : config.offersCategories)
        categories[JsonIO::KeyText<OfferCategory>::Write(category)] = WriteOrdered(groups);
    json["offersCategories"] = std::move(categories);
    JsonIO::WriteMember(json, "cooldown", config.cooldown);
}

// Members are replaced one after another, so an error in offersCategories leaves the scenarios
// already read in config.
void from_json(const Json& json, RawLocationConfig& config) {
    if (!JsonIO::BeginRecord(json, "RawLocationConfig")) return;
    ReadOrderedMember(json, "scenarios", config.scenarios);
    if (const Json* categories = JsonIO::FindMember(json, "offersCategories"); categories && !categories->is_null()) {
        try {
            if (!categories->is_object()) JsonIO::ThrowConversion(*categories, "object");
            decltype(config.offersCategories) result;
            for (const auto& [key, groups] : categories->items()) {
                try {
                    // The category is added with no groups first and then filled in place, so one
                    // whose value is null still counts as named.
                    result.emplace_back(JsonIO::KeyText<OfferCategory>::Read(key),
                                        std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>>{});
                    if (!groups.is_null()) ReadOrdered(groups, result.back().second);
                } catch (const JsonException& e) {
                    throw e.InMember(key);
                }
            }
            // Reached only when each category was read; an error in any of them keeps the old
            // list.
            config.offersCategories = std::move(result);
        } catch (const JsonException& e) {
            throw e.InMember("offersCategories");
        }
    }
    JsonIO::ReadMember(json, "cooldown", config.cooldown);
    // Keep these names in step with the reads above and with to_json when a member is added or
    // renamed.
    JsonIO::CheckMembers(json, "RawLocationConfig", {"scenarios", "offersCategories", "cooldown"});
}

// Linear search by exact id, null when there is none. The pointer refers into Items, so adding or
// removing offers can invalidate it.
const OfferData* OffersConfig::Find(const std::string& id) const {
    for (const auto& [key, offer] : Items)
        if (key == id) return &offer;
    return nullptr;
}

void to_json(Json& json, const OfferData& offer) {
    json = Json::object();
    JsonIO::WriteMember(json, "time", offer.time);
    JsonIO::WriteMember(json, "locale", offer.locale);
    JsonIO::WriteMember(json, "products", offer.products);
    JsonIO::WriteMember(json, "conditions", offer.conditions);
    JsonIO::WriteMember(json, "conditions_aliases", offer.conditions_aliases);
    JsonIO::WriteMember(json, "ad_data", offer.ad_data);
    // The screens are pairs in memory but an object in JSON, keyed by layout; with a repeated key
    // the later screen would replace the earlier one.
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
    // Without ui_data, or with null, the offer keeps the screens it had; an empty object clears
    // them.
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
    JsonIO::CheckMembers(json, "OfferData",
                         {"time", "locale", "products", "conditions", "conditions_aliases", "ad_data",
                          "ui_data", "purchase_successful_popup", "confirm_popup", "lobby_icon"});
}
