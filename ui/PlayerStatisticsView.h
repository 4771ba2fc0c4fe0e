#pragma once

#include <string>

#include "engine/GameObject.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
class UILabel;
class UIProgressBar;
}  // namespace engine
class Experience;
class IPlayerData;
class LevelsConfig;

// What a player's profile shows, the player's own or a friend's: bingos, cards played, days since the
// first launch, both levels with the rooms they open, the completed collections and the backend id.
class PlayerStatisticsView : public PopupView {
public:
    engine::Ref<engine::UILabel> cardsPlayedLabel, collectionsCompletedLabel, completedRoomsLabel;
    engine::Ref<engine::UILabel> levelLabel;
    engine::Ref<engine::UIProgressBar> levelProgressBar;
    engine::Ref<engine::UILabel> levelLabelVIP;
    engine::Ref<engine::UIProgressBar> levelProgressBarVIP;
    engine::Ref<engine::GameObject> vipLevelGroup;
    engine::Ref<engine::UILabel> memberSinceDaysLabel, daysLabel, memberSinceLabel;
    engine::Ref<engine::UILabel> totalBingosLabel;
    engine::Ref<engine::UILabel> userId;

    // The classic rooms of this phone's catalogue up to the classic level, plus the VIP rooms up to the
    // VIP level.
    static int CompletedRoomsCount(::Experience& experience);

    void Reflect(engine::Fields& f);

protected:
    // Every statistic but the completed collections, which each view writes its own way.
    void SetupStatistics(IPlayerData& player);
    // Both levels with their bars; without VIP the VIP group hides.
    void SetupXp(::Experience& experience);

    std::string playFabId;
    const LevelsConfig* levelsConfig = nullptr;
    bool isGameSupportVIP = false;
};
