#include "ui/RewardView.h"

#include <cmath>
#include <string>

#include "core/FormatUtility.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"

namespace {

// A number of the dictionary as a 32-bit integer: numbers and numeric texts count, anything else is 0.
std::int32_t ReadAmount(const RewardDictionary& reward, const char* key) {
    if (!reward.is_object()) return 0;
    auto it = reward.find(key);
    if (it == reward.end()) return 0;
    const Json& v = *it;
    double value = 0;
    if (v.is_number()) {
        value = v.get<double>();
    } else if (v.is_string()) {
        try {
            value = std::stod(v.get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    } else {
        return 0;
    }
    if (!std::isfinite(value) || value > 2147483647.0 || value < -2147483648.0) return 0;
    return static_cast<std::int32_t>(std::nearbyint(value));  // halves to even, as the game converts
}

std::int32_t PowerupsCount(const RewardDictionary& reward) {
    if (!reward.is_object()) return 0;
    auto it = reward.find(RewardUtility::POWERUPS);
    if (it == reward.end() || !it->is_array()) return 0;
    std::int64_t sum = 0;
    for (const Json& entry : *it)
        if (entry.is_object()) sum += ReadAmount(entry, "Count");
    return static_cast<std::int32_t>(sum);
}

// Products wrap as the game's 32-bit integers do.
std::int32_t Times(std::int32_t value, std::int32_t multiplier) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::int64_t>(value) * multiplier));
}

void ShowRow(engine::GameObject* row, engine::UILabel* label, std::int32_t amount) {
    if (!row) return;
    row->SetActive(amount > 0);
    if (amount > 0 && label) label->SetText(FormatUtility::FormatWithThousandsSeparator(amount));
}

}  // namespace

void RewardView::Initialize(const RewardDictionary& reward, std::int32_t multiplier) {
    RewardItems items;
    items.Coins = Times(ReadAmount(reward, RewardUtility::COINS), multiplier);
    items.Bingos = Times(ReadAmount(reward, RewardUtility::BINGOS), multiplier);
    items.Powerups = Times(PowerupsCount(reward), multiplier);
    items.DaubHints = Times(ReadAmount(reward, RewardUtility::DAUB_HINTS), multiplier);
    items.AutoDaubs = Times(ReadAmount(reward, RewardUtility::AUTO_DAUBS), multiplier);
    items.ExtraTime = Times(ReadAmount(reward, RewardUtility::TIMES), multiplier);
    items.Keys = Times(ReadAmount(reward, RewardUtility::KEYS), multiplier);
    Initialize(items);
}

void RewardView::Initialize(const RewardItems& reward) {
    ShowRow(coins.Get(), coinsLabel.Get(), reward.Coins);
    ShowRow(bingos.Get(), bingosLabel.Get(), reward.Bingos);
    ShowRow(powerups.Get(), powerupsLabel.Get(), reward.Powerups);
    ShowRow(keys.Get(), keysLabel.Get(), reward.Keys);
    ShowRow(extraTime.Get(), extraTimeLabel.Get(), reward.ExtraTime);
    if (engine::UITable* t = table.Get()) t->Reposition();
}

void RewardView::Reflect(engine::Fields& f) {
    f.Ref("coins", coins);
    f.Ref("bingos", bingos);
    f.Ref("powerups", powerups);
    f.Ref("keys", keys);
    f.Ref("extraTime", extraTime);
    f.Ref("coinsLabel", coinsLabel);
    f.Ref("bingosLabel", bingosLabel);
    f.Ref("powerupsLabel", powerupsLabel);
    f.Ref("keysLabel", keysLabel);
    f.Ref("extraTimeLabel", extraTimeLabel);
    f.Ref("table", table);
}
