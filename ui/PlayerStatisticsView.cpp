/*
 * Fills the labels and level bars of a player's profile from the player data. SetupStatistics is
 * the entry point for derived views: it writes the plain figures, hands the levels to SetupXp and
 * takes the room total from CompletedRoomsCount. The inherited members levelsConfig,
 * isGameSupportVIP and playFabId must be set before it runs.
 */
#include "ui/PlayerStatisticsView.h"

#include "backend/DeviceClock.h"
#include "core/GameContext.h"
#include "core/config/GameFlow.h"
#include "core/config/LevelsConfig.h"
#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "player/IPlayerData.h"

namespace {
// Tolerates a label the template leaves unbound, so callers pass Get() unchecked.
void SetText(engine::UILabel* label, const std::string& text) {
    if (label) label->SetText(text);
}
}  // namespace

// Levels compare inclusively and null rooms are skipped; without a game flow the result is 0. With
// classic level 5 and VIP level 2, classic rooms at 1, 5, 8 and VIP rooms at 1, 3 give 2 + 1 = 3.
int PlayerStatisticsView::CompletedRoomsCount(::Experience& experience) {
    int count = 0;
    if (const auto& flow = GameContext::GameFlow()) {
        for (const auto& game : flow->Games())
            if (game && game->Level() <= experience.Level()) ++count;
        for (const auto& game : flow->GamesVIP())
            if (game && game->Level() <= experience.LevelVIP()) ++count;
    }
    return count;
}

void PlayerStatisticsView::SetupStatistics(IPlayerData& player) {
    PlayerStatistic& statistic = player.Statistic();
    SetText(totalBingosLabel.Get(), std::to_string(statistic.Bingo()));
    SetText(cardsPlayedLabel.Get(), std::to_string(statistic.CardsPlayed));
    std::int32_t days = statistic.GetDays();
    SetText(daysLabel.Get(), days == 1 ? "Day" : "Days");
    // The date is counted back from the device clock: 10 days on the 25th shows the 15th.
    SetText(memberSinceLabel.Get(), DeviceClock::Now().AddDays(-days).ToString("MM.dd.yy"));
    SetText(memberSinceDaysLabel.Get(), std::to_string(days));
    SetupXp(player.Experience());
    SetText(completedRoomsLabel.Get(), std::to_string(CompletedRoomsCount(player.Experience())));
    SetText(userId.Get(), playFabId);
}

void PlayerStatisticsView::SetupXp(::Experience& experience) {
    // Without a levels config the bar keeps its old fill, yet the level number below is still
    // written.
    if (engine::UIProgressBar* bar = levelProgressBar.Get(); bar && levelsConfig)
        bar->Set(levelsConfig->GetLevelProgress(experience.Value(), experience.Level(), XPMode::Classic), true);
    SetText(levelLabel.Get(), std::to_string(experience.Level()));
    if (isGameSupportVIP) {
        if (engine::UIProgressBar* bar = levelProgressBarVIP.Get(); bar && levelsConfig)
            bar->Set(levelsConfig->GetLevelProgress(experience.ValueVIP(), experience.LevelVIP(), XPMode::VIP), true);
        SetText(levelLabelVIP.Get(), std::to_string(experience.LevelVIP()));
    } else if (engine::GameObject* group = vipLevelGroup.Get()) {
        group->SetActive(false);
    }
}

void PlayerStatisticsView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("cardsPlayedLabel", cardsPlayedLabel);
    // Bound here, but left for derived views to write.
    f.Ref("collectionsCompletedLabel", collectionsCompletedLabel);
    f.Ref("completedRoomsLabel", completedRoomsLabel);
    f.Ref("levelLabel", levelLabel);
    f.Ref("levelProgressBar", levelProgressBar);
    f.Ref("levelLabelVIP", levelLabelVIP);
    f.Ref("levelProgressBarVIP", levelProgressBarVIP);
    f.Ref("vipLevelGroup", vipLevelGroup);
    f.Ref("memberSinceDaysLabel", memberSinceDaysLabel);
    f.Ref("daysLabel", daysLabel);
    f.Ref("memberSinceLabel", memberSinceLabel);
    f.Ref("totalBingosLabel", totalBingosLabel);
    f.Ref("userId", userId);
}
