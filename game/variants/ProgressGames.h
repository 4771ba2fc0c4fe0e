#pragma once

#include "game/variants/HappyFlightData.h"
#include "game/variants/ProgressGame.h"
#include "game/variants/TwoColumnsData.h"
#include "game/variants/UpgradeData.h"

extern template class GameControllerGeneric<ProgressCardView, ProgressCellView>;
extern template class CustomLogicGameController<ProgressCardView, ProgressCellView>;
extern template class ProgressGameController<ProgressCardView, ProgressCellView>;

// The upgrade room: hidden tracks bound to random numbers of the card.
class UpgradeGameController : public ProgressGameController<ProgressCardView, ProgressCellView> {
public:
    int stepsForProgress = 3;
    int progressCountForBingo = 3;

    ProgressDataPtr CreateProgressData() override;
    void Reflect(engine::Fields& f);
};

// The two-columns room: each column's daubed stack from the bottom row is a track.
class TwoColumnsGameController : public ProgressGameController<ProgressCardView, ProgressCellView> {
public:
    int stepsForProgress = 3;
    int progressCountForBingo = 3;

    ProgressDataPtr CreateProgressData() override;
    void Reflect(engine::Fields& f);
};

// The flight card: the booster kind chooses the loot and the socket.
class HappyFlightCardView : public ProgressCardView {
public:
    void CheckProgress(ProgressCellView& cell) override;

protected:
    ProgressView* CreateDefaultProgressView(engine::GameObject* parent) override;
    // One socket per booster kind.
    std::size_t DefaultSocketsCount() const override { return 2; }
};

extern template class GameControllerGeneric<HappyFlightCardView, ProgressCellView>;
extern template class CustomLogicGameController<HappyFlightCardView, ProgressCellView>;
extern template class ProgressGameController<HappyFlightCardView, ProgressCellView>;

// The flight room: the card wins by its own flight progress once an animation has ended.
class HappyFlightGameController : public ProgressGameController<HappyFlightCardView, ProgressCellView> {
public:
    ProgressDataPtr CreateProgressData() override { return std::make_shared<HappyFlightData>(); }
    bool IsNewBingo(HappyFlightCardView& card) override {
        return card.ProgressData && card.ProgressData->IsBingo() && !card.IsBingo();
    }
};
