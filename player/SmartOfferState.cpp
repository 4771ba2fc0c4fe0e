/*
 * Copies a smart-offer state, moves it to and from JSON under fixed member names, and hashes the
 * database row counts. SetValues raises no event, so a caller that wants listeners told calls
 * OnChanged afterwards.
 */
#include "player/SmartOfferState.h"

void SmartOfferState::SetValues(const SmartOfferState* data) {
    if (!data) {
        StateId.reset();
        StateExpiration = 0;
        ConversionDelay = 0;
        return;
    }
    StateId = data->StateId;
    StateExpiration = data->StateExpiration;
    ConversionDelay = data->ConversionDelay;
}

void to_json(Json& json, const SmartOfferState& state) {
    json = Json::object();
    JsonIO::WriteMember(json, "StateId", state.StateId);
    JsonIO::WriteMember(json, "StateExpiration", state.StateExpiration);
    JsonIO::WriteMember(json, "ConversionDelay", state.ConversionDelay);
}

void from_json(const Json& json, SmartOfferState& state) {
    if (!JsonIO::BeginRecord(json, "SmartOfferState")) return;
    JsonIO::ReadMember(json, "StateId", state.StateId);
    JsonIO::ReadMember(json, "StateExpiration", state.StateExpiration);
    JsonIO::ReadMember(json, "ConversionDelay", state.ConversionDelay);
    JsonIO::CheckMembers(json, "SmartOfferState", {"StateId", "StateExpiration", "ConversionDelay"});
}

std::int32_t DatabaseStatistic::GetHashCode() const {
    auto mix = [](std::uint32_t hash, std::int32_t value) {
        // Multiplication binds tighter than the xor, and unsigned arithmetic lets overflow wrap.
        // Counts 1, 2, 3 give 397 ^ 2 = 399, then 399 * 397 ^ 3 = 158400.
        return hash * 397u ^ static_cast<std::uint32_t>(value);
    };
    return static_cast<std::int32_t>(mix(mix(static_cast<std::uint32_t>(Offers), Purchases), Sessions));
}
