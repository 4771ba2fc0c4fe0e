/*
 * Changes and queries what the player owns, and converts the record to JSON and back. The adding
 * methods update the data first; frames and timed bonuses are then reported to analytics with the
 * resulting total or end time, and the change signal comes last. Adding an unlocked room raises no
 * signal. The subscription queries share one selection, GetCurrentSubscription, so state and
 * platform describe the same entry.
 */
#include "player/PurchasesStatistic.h"

#include <algorithm>

#include "engine/runtime/Convert.h"
#include "analytics/Analytic.h"

void PurchasesStatistic::SetMaxPurchase(std::optional<MaxPurchaseData> value) {
    maxPurchase = std::move(value);
    OnChanged();
}

// The realMoney flag matters only together with shop: outside the shop the caller's context is
// returned even for a real-money purchase.
std::string PurchasesStatistic::GetTransactionContext(const std::string& transactionContext, bool shop,
                                                      bool realMoney) {
    if (shop) return realMoney ? "shop_rm" : "shop";
    return transactionContext;
}

bool PurchasesStatistic::AddFrame(const std::string& frame, const std::string& transactionContext, bool shop,
                                  bool realMoney) {
    // An owned frame leaves before the report and the signal, so granting it twice is neither
    // counted nor saved twice.
    if (std::find(Frames.begin(), Frames.end(), frame) != Frames.end()) return false;
    Frames.push_back(frame);
    // The total is taken after the insertion: a player with two frames who gets a third reports 1
    // acquired and 3 owned.
    Analytic::ItemAcquired(GetTransactionContext(transactionContext, shop, realMoney), 1, "frame",
                                  static_cast<std::int64_t>(Frames.size()), realMoney, std::nullopt);
    OnChanged();
    return true;
}

void PurchasesStatistic::AddAutoDaubs(std::int32_t autoDaubs, std::int64_t currentTime,
                                      const std::string& transactionContext, bool shop, bool realMoney) {
    // Running time is extended, while expired time restarts from now. At time 1000, adding 60 to
    // an end time of 400 gives 1060, and to an end time of 1500 gives 1560.
    AutoDaubsTime = engine::UncheckedAdd<std::int64_t>(std::max(currentTime, AutoDaubsTime), autoDaubs);
    // Reports the seconds added and the new end time, so it has to follow the update above.
    Analytic::ItemAcquired(GetTransactionContext(transactionContext, shop, realMoney), autoDaubs,
                                  "auto_daub", AutoDaubsTime, realMoney, std::nullopt);
    OnChanged();
}

void PurchasesStatistic::AddDaubHints(std::int32_t daubHints, std::int64_t currentTime,
                                      const std::string& transactionContext, bool shop, bool realMoney) {
    // The same rule as for auto-daub, on a separate end time: at time 2000 with hints active until
    // 2300, adding 600 gives 2900.
    DaubHintsTime = engine::UncheckedAdd<std::int64_t>(std::max(currentTime, DaubHintsTime), daubHints);
    Analytic::ItemAcquired(GetTransactionContext(transactionContext, shop, realMoney), daubHints,
                                  "daub_hint", DaubHintsTime, realMoney, std::nullopt);
    OnChanged();
}

void PurchasesStatistic::AddDauber(std::int32_t number) {
    // A style already owned changes nothing and raises no signal.
    if (std::find(Daubers.begin(), Daubers.end(), number) != Daubers.end()) return;
    Daubers.push_back(number);
    OnChanged();
}

void PurchasesStatistic::AddUnlockedGame(const std::string& gameName) {
    if (!HasUnlockedGame(gameName)) UnlockedList.push_back(gameName);
}

bool PurchasesStatistic::HasUnlockedGame(const std::string& gameName) const {
    return std::find(UnlockedList.begin(), UnlockedList.end(), gameName) != UnlockedList.end();
}

bool PurchasesStatistic::TryGetDynamicLink(const std::string& token, std::int64_t& lastTime) const {
    // Set first, so both failing paths leave a defined 0 instead of the caller's old value.
    lastTime = 0;
    if (!DynamicLinks) return false;
    auto it = DynamicLinks->find(token);
    if (it == DynamicLinks->end()) return false;
    lastTime = it->second;
    return true;
}

void PurchasesStatistic::RegisterDynamicLink(const std::string& token, std::int64_t currentTime) {
    // The map is created by the first link. A token registered again keeps one entry, with its
    // time overwritten.
    if (!DynamicLinks) DynamicLinks.emplace();
    (*DynamicLinks)[token] = currentTime;
    OnChanged();
}

// The result points into Subscriptions, so it must not be kept across a change of that list. It is
// null when the list is absent or empty.
const PlayerEntities::Subscription* PurchasesStatistic::GetCurrentSubscription() const {
    const PlayerEntities::Subscription* best = nullptr;
    if (!Subscriptions) return best;
    for (const auto& subscription : *Subscriptions) {
        // States compare by their enum order. Expiry decides only between equal states, and a
        // missing one counts as a default DateTime. The comparisons are strict, so the earlier
        // entry stays on a full tie.
        if (!best || subscription.State > best->State ||
            (subscription.State == best->State && subscription.ExpireDate.value_or(engine::DateTime()) >
                                                        best->ExpireDate.value_or(engine::DateTime())))
            best = &subscription;
    }
    return best;
}

// Having no subscription reads as Invalid, so callers need no null check.
PlayerEntities::AdvancedSubscriptionState PurchasesStatistic::CurrentSubscriptionState() const {
    const auto* current = GetCurrentSubscription();
    return current ? current->State : PlayerEntities::AdvancedSubscriptionState::Invalid;
}

std::optional<Platform> PurchasesStatistic::CurrentSubscriptionPlatform() const {
    const auto* current = GetCurrentSubscription();
    return current ? std::optional<Platform>(current->Platform) : std::nullopt;
}

// Copies the whole record and signals once at the end. The largest purchase is assigned directly,
// since its setter would raise a second signal. A new field has to be added here as well as in
// both JSON functions, or it is lost on copying.
void PurchasesStatistic::SetValues(const PurchasesStatistic& source) {
    UnlockedList = source.UnlockedList;
    Frames = source.Frames;
    Daubers = source.Daubers;
    InVIPClub = source.InVIPClub;
    WasInVIPClub = source.WasInVIPClub;
    AutoDaubsTime = source.AutoDaubsTime;
    DaubHintsTime = source.DaubHintsTime;
    DynamicLinks = source.DynamicLinks;
    Subscriptions = source.Subscriptions;
    maxPurchase = source.maxPurchase;
    OnChanged();
}

void to_json(Json& json, const PurchasesStatistic& purchases) {
    json = Json::object();
    JsonIO::WriteMember(json, "UnlockedList", purchases.UnlockedList);
    JsonIO::WriteMember(json, "Frames", purchases.Frames);
    JsonIO::WriteMember(json, "Daubers", purchases.Daubers);
    JsonIO::WriteMember(json, "InVIPClub", purchases.InVIPClub);
    JsonIO::WriteMember(json, "WasInVIPClub", purchases.WasInVIPClub);
    JsonIO::WriteMember(json, "AutoDaubsTime", purchases.AutoDaubsTime);
    JsonIO::WriteMember(json, "DaubHintsTime", purchases.DaubHintsTime);
    JsonIO::WriteMember(json, "DynamicLinks", purchases.DynamicLinks);
    JsonIO::WriteMember(json, "Subscriptions", purchases.Subscriptions);
    JsonIO::WriteMember(json, "MaxPurchase", purchases.MaxPurchase());
}

void from_json(const Json& json, PurchasesStatistic& purchases) {
    if (!JsonIO::BeginRecord(json, "PurchasesStatistic")) return;
    JsonIO::ReadMember(json, "UnlockedList", purchases.UnlockedList);
    JsonIO::ReadMember(json, "Frames", purchases.Frames);
    JsonIO::ReadMember(json, "Daubers", purchases.Daubers);
    JsonIO::ReadMember(json, "InVIPClub", purchases.InVIPClub);
    JsonIO::ReadMember(json, "WasInVIPClub", purchases.WasInVIPClub);
    JsonIO::ReadMember(json, "AutoDaubsTime", purchases.AutoDaubsTime);
    JsonIO::ReadMember(json, "DaubHintsTime", purchases.DaubHintsTime);
    JsonIO::ReadMember(json, "DynamicLinks", purchases.DynamicLinks);
    JsonIO::ReadMember(json, "Subscriptions", purchases.Subscriptions);
    // The field is private, so it is read into a copy that starts from the current value. The
    // setter is called only for a different value, which keeps an unchanged purchase from raising
    // the signal.
    std::optional<MaxPurchaseData> maxPurchase = purchases.MaxPurchase();
    JsonIO::ReadMember(json, "MaxPurchase", maxPurchase);
    if (maxPurchase != purchases.MaxPurchase()) purchases.SetMaxPurchase(std::move(maxPurchase));
    // These names mirror the members read above and written by to_json; keep the three lists in
    // step.
    JsonIO::CheckMembers(json, "PurchasesStatistic",
                         {"UnlockedList", "Frames", "Daubers", "InVIPClub", "WasInVIPClub", "AutoDaubsTime",
                          "DaubHintsTime", "DynamicLinks", "Subscriptions", "MaxPurchase"});
}
