/*
 * Compares and copies purchase records, and converts subscriptions to and from JSON. The expiry
 * date takes its own path through PlayerJson because it may be absent.
 */
#include "player/Subscription.h"

#include "player/PlayerJson.h"

bool Purchases::Purchase::SetValues(const Purchase& other) {
    bool changed = false;
    auto copy = [&changed](std::string& field, const std::string& value) {
        // An equal field is skipped, so the result stays false when the other record holds the
        // same three strings.
        if (field == value) return;
        field = value;
        changed = true;
    };
    copy(Id, other.Id);
    copy(StoreSpecificId, other.StoreSpecificId);
    copy(Receipt, other.Receipt);
    return changed;
}

void PlayerEntities::to_json(Json& json, const Subscription& subscription) {
    json = Json::object();
    JsonIO::WriteMember(json, "Purchase", subscription.Purchase);
    JsonIO::WriteMember(json, "Platform", subscription.Platform);
    // An undated subscription writes no ExpireDate member at all.
    if (subscription.ExpireDate) PlayerJson::WriteDate(json, "ExpireDate", *subscription.ExpireDate);
    JsonIO::WriteMember(json, "State", subscription.State);
    JsonIO::WriteMember(json, "WasReported", subscription.WasReported);
}

void PlayerEntities::from_json(const Json& json, Subscription& subscription) {
    if (!JsonIO::BeginRecord(json, "Subscription")) return;
    JsonIO::ReadMember(json, "Purchase", subscription.Purchase);
    JsonIO::ReadMember(json, "Platform", subscription.Platform);
    // A missing or null date leaves the field as it was, so reading into a fresh record keeps it
    // undated.
    if (auto it = json.find("ExpireDate"); it != json.end() && !it->is_null()) {
        engine::DateTime expiry;
        PlayerJson::ReadDate(json, "ExpireDate", expiry);
        subscription.ExpireDate = expiry;
    }
    JsonIO::ReadMember(json, "State", subscription.State);
    JsonIO::ReadMember(json, "WasReported", subscription.WasReported);
    JsonIO::CheckMembers(json, "Subscription", {"Purchase", "Platform", "ExpireDate", "State", "WasReported"});
}
