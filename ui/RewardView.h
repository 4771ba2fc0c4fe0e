#pragma once

#include <cstdint>

#include "core/config/RewardItems.h"
#include "engine/GameObject.h"
#include "monetization/RewardUtility.h"

namespace engine {
class Fields;
class UILabel;
class UITable;
}  // namespace engine

// A component that shows a reward dictionary.
class OfferRewardView : public engine::Component {
public:
    virtual void Initialize(const RewardDictionary& reward, std::int32_t multiplier) = 0;
};

// A row per kind of reward (coins, bingo chips, power-ups, keys, extra times), each shown exactly when
// its amount is above 0, laid out by a table.
class RewardView : public OfferRewardView {
public:
    // The amounts of the dictionary, each times multiplier.
    void Initialize(const RewardDictionary& reward, std::int32_t multiplier) override;
    virtual void Initialize(const RewardItems& reward);

    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> coins, bingos, powerups, keys, extraTime;
    engine::Ref<engine::UILabel> coinsLabel, bingosLabel, powerupsLabel, keysLabel, extraTimeLabel;
    engine::Ref<engine::UITable> table;
};
