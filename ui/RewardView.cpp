/*
 * Turns reward amounts into rows of text that are shown or hidden, then scales the table that
 * holds them to fit a maximum width. A dictionary is first reduced to one set of multiplied
 * amounts, and the virtual Initialize for items shows the rows from it, so a subclass that
 * overrides that one step serves both entry points. The layout comes after the rows, because their
 * visibility and text decide the width that Resize measures. Start and FixedUpdate repeat the
 * measuring, but not the repositioning. The last class shows no rows itself: it splits a
 * dictionary between two other views.
 */
#include "ui/RewardView.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/FormatUtility.h"
#include "core/config/RewardUtility.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIWidget.h"

namespace {

// Products wrap as the game's 32-bit integers do.
std::int32_t Times(std::int32_t value, std::int32_t multiplier) {
    // The 64-bit product of two 32-bit values cannot overflow, and the casts keep its low 32 bits.
    // For example, 1,500,000,000 times 2 becomes -1,294,967,296, which the rows treat like any
    // amount not above 0 and hide.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(value) * multiplier));
}

// Without a row nothing happens, even if a label is set. A hidden row keeps its old text, which is
// replaced the next time the amount is above 0.
void ShowRow(engine::GameObject* row, engine::UILabel* label, std::int32_t amount, StringFormat format) {
    if (!row) return;
    row->SetActive(amount > 0);
    if (amount > 0 && label) label->SetText(RewardView::FormatAmount(amount, format));
}

// The same rule as ShowRow, for seconds. With a unit label the number and unit are written apart;
// without one they share the label with no space, so 1800 seconds reads "30min".
void ShowDurationRow(engine::GameObject* row, engine::UILabel* label, engine::UILabel* unitLabel, std::int32_t seconds) {
    if (!row) return;
    row->SetActive(seconds > 0);
    if (seconds <= 0 || !label) return;
    auto [number, unit] = RewardView::FormatDuration(seconds);
    if (unitLabel) {
        label->SetText(number);
        unitLabel->SetText(unit);
        unitLabel->gameObject().SetActive(true);
    } else {
        label->SetText(number + unit);
    }
}

void StringFormatField(engine::Fields& f, const char* name, StringFormat& v) {
    // The names stand in the order of the enum's values, 0 and 1, so a new format has to be added
    // at the same position in both.
    f.Enum(name, v, {"ThousandsSeparator", "Letters"});
}

}  // namespace

// ----- RewardView -----

std::string RewardView::FormatAmount(std::int64_t amount, StringFormat format) {
    switch (format) {
        case StringFormat::ThousandsSeparator: return FormatUtility::FormatWithThousandsSeparator(amount);
        case StringFormat::Letters: return FormatUtility::FormatWithMetricPrefix(amount);
    }
    // An enum variable can hold a number outside its named values, so this is reached when neither
    // case matches.
    throw std::out_of_range("format");
}

std::pair<std::string, std::string> RewardView::FormatDuration(std::int32_t seconds) {
    // The comparison is strict: 3600 seconds gives exactly 1.0 and stays "60" "min", while 5400
    // gives 1.5 and "hr". Minutes come from integer division, so 90 seconds gives "1".
    float hours = static_cast<float>(seconds) / 3600.0f;
    if (hours > 1.0f) return {engine::Format("{0}", hours), "hr"};
    return {std::to_string(seconds / 60), "min"};
}

void RewardView::Initialize(const RewardDictionary& reward, std::int32_t multiplier) {
    RewardItems items;
    items.Coins = Times(RewardUtility::GetCoins(reward), multiplier);
    items.Bingos = Times(RewardUtility::GetBingoChips(reward), multiplier);
    items.Powerups = Times(RewardUtility::GetPowerupsCount(reward), multiplier);
    items.DaubHints = Times(RewardUtility::GetDaubHints(reward), multiplier);
    items.AutoDaubs = Times(RewardUtility::GetAutoDaubs(reward), multiplier);
    items.ExtraTime = Times(RewardUtility::GetExtraTime(reward), multiplier);
    items.Keys = Times(RewardUtility::GetKeys(reward), multiplier);
    // This call is virtual, so in a RewardViewWithPlus it sets the plus signs as well as the rows.
    Initialize(items);
}

void RewardView::Initialize(const RewardItems& reward) {
    ShowRow(coins.Get(), coinsLabel.Get(), reward.Coins, coinsFormat);
    ShowRow(bingos.Get(), bingosLabel.Get(), reward.Bingos, bingosFormat);
    ShowRow(powerups.Get(), powerupsLabel.Get(), reward.Powerups, powerupsFormat);
    ShowDurationRow(daubHints.Get(), daubHintsLabel.Get(), daubHintsTimeUnitLabel.Get(), reward.DaubHints);
    ShowDurationRow(autoDaubs.Get(), autoDaubsLabel.Get(), autoDaubsTimeUnitLabel.Get(), reward.AutoDaubs);
    ShowRow(keys.Get(), keysLabel.Get(), reward.Keys, keysFormat);
    ShowRow(extraTime.Get(), extraTimeLabel.Get(), reward.ExtraTime, extraTimeFormat);
    // Runs after all rows are set, so the table is positioned and measured with their new
    // visibility and texts.
    if (table) Execute();
}

void RewardView::Execute() {
    if (engine::UITable* t = table.Get()) t->Reposition();
    Resize();
}

void RewardView::Start() {
    Resize();
}

// Refits on each fixed step, so a width that changes later is picked up without a call to Execute.
// Resize writes a scale or width only where it differs, so a steady layout is measured but not
// touched.
void RewardView::FixedUpdate() {
    Resize();
}

void RewardView::Resize() {
    engine::UITable* t = table.Get();
    if (!t) return;
    engine::GameObject* node = tableNode ? tableNode.Get() : &t->gameObject();
    // Measured unscaled, so the scale never feeds back into the next measure.
    engine::Vector3 scale = node->localScale();
    float width = engine::CalculateRelativeWidgetBounds(t->gameObject()).size().x;
    float s = 1;
    // The table is only ever shrunk. With maxWidth 300, a width of 400 gives 0.75, while a width
    // of 200 gives 1.5, clamped to 1. An empty table or a maxWidth of 0 keeps scale 1, which also
    // avoids a division by zero.
    if (maxWidth > 0 && width > 0) s = std::clamp(maxWidth / width, 0.0f, 1.0f);
    if (scale.x != s || scale.y != s) node->SetLocalScale({s, s, scale.z});
    if (engine::UIWidget* back = background.Get()) {
        // The background follows the width after scaling, rounded down: 400 at 0.75 gives 300. A
        // backgroundMinWidth of 320 would raise that to 320; 0 sets no minimum.
        int w = static_cast<int>(std::floor(width * s));
        if (backgroundMinWidth > 0 && backgroundMinWidth > w) w = backgroundMinWidth;
        if (back->width() != w) back->SetWidth(w);
    }
}

void RewardView::Reflect(engine::Fields& f) {
    f.Ref("coins", coins);
    f.Ref("bingos", bingos);
    f.Ref("powerups", powerups);
    f.Ref("daubHints", daubHints);
    f.Ref("autoDaubs", autoDaubs);
    f.Ref("keys", keys);
    f.Ref("extraTime", extraTime);
    StringFormatField(f, "coinsFormat", coinsFormat);
    StringFormatField(f, "bingosFormat", bingosFormat);
    StringFormatField(f, "powerupsFormat", powerupsFormat);
    StringFormatField(f, "keysFormat", keysFormat);
    StringFormatField(f, "extraTimeFormat", extraTimeFormat);
    f.Ref("coinsLabel", coinsLabel);
    f.Ref("bingosLabel", bingosLabel);
    f.Ref("powerupsLabel", powerupsLabel);
    f.Ref("daubHintsLabel", daubHintsLabel);
    f.Ref("daubHintsTimeUnitLabel", daubHintsTimeUnitLabel);
    f.Ref("autoDaubsLabel", autoDaubsLabel);
    f.Ref("autoDaubsTimeUnitLabel", autoDaubsTimeUnitLabel);
    f.Ref("keysLabel", keysLabel);
    f.Ref("extraTimeLabel", extraTimeLabel);
    f.Ref("table", table);
    f.Value("maxWidth", maxWidth);
    f.Ref("background", background);
    f.Value("backgroundMinWidth", backgroundMinWidth);
    f.Ref("tableNode", tableNode);
}

// ----- RewardViewWithPlus -----

void PlusSettings::Reflect(engine::Fields& f) {
    f.Ref("plus", plus);
    f.Value("mustHaveBingos", mustHaveBingos);
    f.Value("mustHaveCoins", mustHaveCoins);
    f.Value("mustHavePowerups", mustHavePowerups);
    f.Value("mustHaveDaubHints", mustHaveDaubHints);
    f.Value("mustHaveAutoDaubs", mustHaveAutoDaubs);
    f.Value("dependOnBingos", dependOnBingos);
    f.Value("dependOnCoins", dependOnCoins);
    f.Value("dependOnPowerups", dependOnPowerups);
    f.Value("dependOnDaubHints", dependOnDaubHints);
    f.Value("dependOnAutoDaubs", dependOnAutoDaubs);
}

// Decides each plus from the amounts alone. The pluses are switched before the base call, because
// that call repositions and measures the table.
void RewardViewWithPlus::Initialize(const RewardItems& reward) {
    for (PlusSettings& settings : pluses) {
        engine::GameObject* plus = settings.plus.Get();
        if (!plus) continue;
        // A missing required kind wins over everything else. With mustHaveCoins, dependOnBingos
        // and dependOnPowerups set, 100 coins and 3 power-ups show the plus even without bingos,
        // but 0 coins hide it. A plus with no dependOn flag stays hidden.
        bool missing = (settings.mustHaveBingos && reward.Bingos <= 0) || (settings.mustHaveCoins && reward.Coins <= 0) ||
                       (settings.mustHavePowerups && reward.Powerups <= 0) ||
                       (settings.mustHaveDaubHints && reward.DaubHints <= 0) ||
                       (settings.mustHaveAutoDaubs && reward.AutoDaubs <= 0);
        bool depends = (settings.dependOnBingos && reward.Bingos > 0) || (settings.dependOnCoins && reward.Coins > 0) ||
                       (settings.dependOnPowerups && reward.Powerups > 0) ||
                       (settings.dependOnDaubHints && reward.DaubHints > 0) ||
                       (settings.dependOnAutoDaubs && reward.AutoDaubs > 0);
        plus->SetActive(!missing && depends);
    }
    RewardView::Initialize(reward);
}

void RewardViewWithPlus::Reflect(engine::Fields& f) {
    // This method takes the place of the base one for this type, so the base fields have to be
    // passed on explicitly.
    RewardView::Reflect(f);
    f.Records("pluses", pluses);
}

// ----- RewardViewWithMainCurrency -----

void RewardViewWithMainCurrency::Initialize(const RewardDictionary& reward, std::int32_t multiplier) {
    OfferRewardView* main = mainRewardView.Get();
    OfferRewardView* additional = additionalRewardView.Get();
    auto show = [](OfferRewardView* view, bool visible) {
        if (view) view->gameObject().SetActive(visible);
    };
    // A reward that is no object, or has no entries, hides both views and leaves their contents as
    // they were.
    if (!reward.is_object() || reward.empty()) {
        show(main, false);
        show(additional, false);
        return;
    }
    // Both are switched on again here, since an earlier reward may have hidden either of them.
    show(main, true);
    show(additional, true);
    if (duplicateMainReward) {
        if (main) main->Initialize(reward, multiplier);
        if (additional) additional->Initialize(reward, multiplier);
        return;
    }
    bool hasMain = reward.contains(RewardUtility::MAIN_CURRENCY);
    bool hasVip = reward.contains(RewardUtility::VIP);
    std::size_t size = reward.size();
    // The whole reward goes to the main view when there is nothing to split: a single entry, one
    // entry beside MAIN_CURRENCY, or one beside both MAIN_CURRENCY and VIP. VIP without
    // MAIN_CURRENCY does not count, so such a pair is split below.
    if (size == 1 || (size == 2 && hasMain) || (size == 3 && hasMain && hasVip)) {
        if (main) main->Initialize(reward, multiplier);
        show(additional, false);
        return;
    }
    // The first key in iteration order is the fallback, used when MAIN_CURRENCY is absent or is
    // not a string.
    std::string mainKind = reward.begin().key();
    if (auto it = reward.find(RewardUtility::MAIN_CURRENCY); it != reward.end() && it->is_string())
        mainKind = it->get<std::string>();
    RewardDictionary mainReward = Json::object();
    RewardDictionary rest = Json::object();
    // MAIN_CURRENCY names the key that goes to the main view; its own entry goes to the rest like
    // the others. With it set to "a" beside entries "a", "b" and "c", the main view gets "a" and
    // the other gets "b", "c" and MAIN_CURRENCY. A name that matches no key leaves the main reward
    // empty.
    for (auto it = reward.begin(); it != reward.end(); ++it) {
        if (it.key() == mainKind)
            mainReward[it.key()] = it.value();
        else
            rest[it.key()] = it.value();
    }
    if (main) main->Initialize(mainReward, multiplier);
    if (additional) additional->Initialize(rest, multiplier);
}

void RewardViewWithMainCurrency::Reflect(engine::Fields& f) {
    f.Ref("mainRewardView", mainRewardView);
    f.Ref("additionalRewardView", additionalRewardView);
    f.Value("duplicateMainReward", duplicateMainReward);
}
