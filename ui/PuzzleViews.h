#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/config/Reward.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace engine {
class Fields;
class UILabel;
class UITable;
}  // namespace engine
class CheckAssetBundleAction;
class ExecutingAction;
class Game;
class Player;
class RewardView;

// Where one puzzle part's picture goes: the part's two-digit code and its parent object.
struct PuzzlePartTextureData {
    std::int32_t coordinate = 11;
    engine::Ref<engine::GameObject> puzzlePartParent;

    void Reflect(engine::Fields& f);
};

// A room's twelve-part puzzle as the player has collected it, with a counter and the rewards for
// completing it. The pictures come from the room's puzzle bundle, held under "PuzzleView" while the
// view exists.
class PuzzleBaseView : public engine::Component {
public:
    static constexpr const char* DOWNLOAD_KEY = "PuzzleView";

    // The depth of every panel of the placed pictures; set before Initialize.
    int PuzzleDepth() const { return puzzleDepth; }
    void SetPuzzleDepth(int value) { puzzleDepth = value; }

    void Initialize(std::shared_ptr<Game> game, Player* player, int maxCount);

    virtual void InitializeReward(const std::vector<Reward>& rewards) = 0;
    virtual std::string GetPuzzlePartsFormattedText(int count, int maxCount) const = 0;

    // The bundle check under way or done; null before Initialize loads pictures.
    const std::shared_ptr<CheckAssetBundleAction>& Preload() const { return preload; }

    void Reflect(engine::Fields& f);

    std::vector<PuzzlePartTextureData> puzzlePartsParentsData;
    engine::Ref<engine::GameObject> puzzleParent;
    // May be absent.
    engine::Ref<engine::UILabel> countPuzzlePartsLabel;

protected:
    void OnDestroy() override;

private:
    static engine::Routine PlacePictures(engine::Ref<PuzzleBaseView> self, std::shared_ptr<Game> game,
                                         engine::Ref<Player> player);
    void Place(engine::GameObject* made);

    std::shared_ptr<ExecutingAction> puzzleAction;
    std::shared_ptr<CheckAssetBundleAction> preload;
    int puzzleDepth = 0;
};

// The classic skin: "(collected/total)" and one table row per reward.
class PuzzleView : public PuzzleBaseView {
public:
    void InitializeReward(const std::vector<Reward>& rewards) override;
    std::string GetPuzzlePartsFormattedText(int count, int maxCount) const override;

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UITable> collectionCompletionRewardsTable;
};

// The second skin: "collected/total" and the coins, bingo chips and power-ups of the rewards.
class PuzzleViewVerdane : public PuzzleBaseView {
public:
    // Throws std::out_of_range for a reward kind outside the known ones.
    void InitializeReward(const std::vector<Reward>& rewards) override;
    std::string GetPuzzlePartsFormattedText(int count, int maxCount) const override;

    void Reflect(engine::Fields& f);

    engine::Ref<RewardView> rewardView;
};
