#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/config/RewardDictionary.h"
#include "core/config/RewardItems.h"
#include "engine/GameObject.h"

namespace engine {
class Fields;
class UILabel;
class UITable;
class UIWidget;
}  // namespace engine

// A component that shows a reward dictionary.
class OfferRewardView : public engine::Component {
public:
    virtual void Initialize(const RewardDictionary& reward, std::int32_t multiplier) = 0;
};

// How an amount is written: with thousands separators, or with a metric suffix ("1.50K").
enum class StringFormat : std::int32_t { ThousandsSeparator = 0, Letters = 1 };

// A row per kind of reward (coins, bingo chips, power-ups, daub hints, auto-daubs, keys, extra times),
// each shown exactly when its amount is above 0, laid out by a table that is scaled down to fit
// maxWidth, with an optional background sized to the table.
class RewardView : public OfferRewardView {
public:
    // The amounts of the dictionary, each times multiplier.
    void Initialize(const RewardDictionary& reward, std::int32_t multiplier) override;
    virtual void Initialize(const RewardItems& reward);
    // Lays the table out again and fits it to maxWidth.
    void Execute();

    // The amount in the format; another format value is an out-of-range error ("format").
    static std::string FormatAmount(std::int64_t amount, StringFormat format);
    // A daub duration: hours ("1.5", "hr") above one hour, else whole minutes ("60", "min").
    static std::pair<std::string, std::string> FormatDuration(std::int32_t seconds);

    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> coins, bingos, powerups, daubHints, autoDaubs, keys, extraTime;
    StringFormat coinsFormat = StringFormat::ThousandsSeparator;
    StringFormat bingosFormat = StringFormat::ThousandsSeparator;
    StringFormat powerupsFormat = StringFormat::ThousandsSeparator;
    StringFormat keysFormat = StringFormat::ThousandsSeparator;
    StringFormat extraTimeFormat = StringFormat::ThousandsSeparator;
    engine::Ref<engine::UILabel> coinsLabel, bingosLabel, powerupsLabel, daubHintsLabel, daubHintsTimeUnitLabel,
        autoDaubsLabel, autoDaubsTimeUnitLabel, keysLabel, extraTimeLabel;
    engine::Ref<engine::UITable> table;
    // Zero: no fitting.
    float maxWidth = 0;
    engine::Ref<engine::UIWidget> background;
    std::int32_t backgroundMinWidth = 0;
    // The object scaled to fit (the table's own object when unset).
    engine::Ref<engine::GameObject> tableNode;

protected:
    void Start() override;
    void FixedUpdate() override;
    void Resize();
};

// One plus sign between rewards: hidden while a kind it must have is missing, else shown when a kind it
// depends on is there.
struct PlusSettings {
    engine::Ref<engine::GameObject> plus;
    bool mustHaveBingos = false, mustHaveCoins = false, mustHavePowerups = false, mustHaveDaubHints = false,
         mustHaveAutoDaubs = false;
    bool dependOnBingos = false, dependOnCoins = false, dependOnPowerups = false, dependOnDaubHints = false,
         dependOnAutoDaubs = false;
    void Reflect(engine::Fields& f);
};

// A reward table with plus signs between its rows.
class RewardViewWithPlus : public RewardView {
public:
    void Initialize(const RewardItems& reward) override;
    using RewardView::Initialize;
    void Reflect(engine::Fields& f);

    std::vector<PlusSettings> pluses;
};

// The main amount in one view and the rest beside it in another.
class RewardViewWithMainCurrency : public OfferRewardView {
public:
    void Initialize(const RewardDictionary& reward, std::int32_t multiplier) override;
    void Reflect(engine::Fields& f);

    engine::Ref<OfferRewardView> mainRewardView;
    engine::Ref<OfferRewardView> additionalRewardView;
    bool duplicateMainReward = false;
};
