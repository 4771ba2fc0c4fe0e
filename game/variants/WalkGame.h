#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/Tweens.h"
#include "game/variants/AIPathFinder.h"
#include "game/variants/ProgressGame.h"
#include "game/variants/UpgradeData.h"

namespace engine {
class SkeletonGraphic;
class SkeletonAnimationState;
}  // namespace engine

// A cell of a walk card: the character walks over daubed cells only.
class AICellView : public ProgressCellView {
public:
    int X = 0;
    int Y = 0;
    bool IsWalkable() const { return IsDaubed(); }
};

// A loot that stays on its cell until the character collects it.
class AILootCell : public LootCell {
public:
    static constexpr int FLYING_SPRITE_DEPTH = 100;

    engine::Ref<engine::UIWidget> sprite;
    std::string activationTrigger;
    engine::Ref<engine::Animator> animator;

    // Stays on the cell when its own animation reaches the moving point.
    void Tween() override {}
    // Flies to its socket above the card.
    void Collect();
    void Activate();
    bool Collected() const { return collected; }
    void Recycle() override;

    void Reflect(engine::Fields& f);

private:
    bool collected = false;
    bool activated = false;
    // The sprite's depth on its cell, before a collection lifts it above the card.
    std::optional<int> spriteDepth;
};

// The character of a walk card: stands on the centre, walks orthogonally over daubed cells toward
// each daub and to any loot it can reach, and collects the loot so it counts.
class AI : public engine::Component {
public:
    enum class State : std::int32_t { None = 0, Idle = 1, Moving = 2, Collecting = 3 };
    static constexpr int COMPLETE_OR_END = 20;

    std::string walkAnimationName = "Walk";
    std::string idleAnimationName = "Idle";
    std::string winAnimationName = "Collect";
    float speed = 1;
    float collectingDelay = 0;
    std::string winSound;

    virtual void Stop();
    virtual void Initialize(std::array<std::array<engine::Ref<AICellView>, 5>, 5> cells, LootProgressView* progress);
    virtual void ToIdleState();
    virtual engine::Routine ToCollectingState(AILootCell* loot, engine::Ref<engine::TweenPosition> tween);
    virtual void RotateLeft() = 0;
    virtual void RotateRight() = 0;
    virtual void RotateUp(const std::vector<AICellView*>& path, std::size_t index) = 0;
    virtual void RotateDown(const std::vector<AICellView*>& path, std::size_t index) = 0;

    // A daub: toward reachable loot first, else toward the daubed cell.
    void CellClicked(AICellView& targetCell);
    std::optional<std::vector<AICellView*>> CheckLoots(AICellView* current);
    std::optional<std::vector<AICellView*>> GetPath(AICellView* current, AICellView* target) const;
    void GetLootImmediately();

    State CurrentState() const { return currentState; }
    AICellView* CurrentCell() const { return currentCell.Get(); }
    std::size_t LootsOnCard() const { return lootByCell.size(); }

    void Reflect(engine::Fields& f);

protected:
    void OnDestroy() override;
    // The skeleton whose animations play; none for a character without one.
    virtual engine::SkeletonAnimationState* AnimationState();
    void PlayAnimation(const std::string& name, bool loop);
    engine::TweenPosition* TweenToPoint(AICellView& target);
    bool WinAnimationDone();

    State currentState = State::None;

private:
    void SetInitialPosition();
    void ToMovingState(AICellView& target, const std::vector<AICellView*>& path, std::size_t index);
    void Rotate(AICellView& target, const std::vector<AICellView*>& path, std::size_t index);
    // Walks movePath; a walk that starts another (toward loot) ends right after starting it.
    engine::Routine Move(bool targetIsLoot);
    engine::Routine MoveOneCell(AICellView* target, const std::vector<AICellView*>& path, std::size_t index);
    void StartMove(const std::vector<AICellView*>& path, bool targetIsLoot);
    // The path between two cells into out; false (out untouched) when there is none.
    bool FindCells(AICellView* current, AICellView* target, std::vector<AICellView*>& out) const;
    // The shortest path to reachable loot into lootPath; false when no loot is reachable.
    bool FindLootPath(AICellView* current);

    engine::Ref<AICellView> currentCell;
    std::array<std::array<engine::Ref<AICellView>, 5>, 5> cells{};
    std::optional<AIPathFinder> pathFinder;
    // Loot lying on the card, not yet collected, in the order it was left.
    std::vector<std::pair<engine::Ref<AICellView>, engine::Ref<AILootCell>>> lootByCell;
    engine::Ref<LootProgressView> progressView;
    engine::Subscription lootCreated;
    // The searches' and the walk's lists, kept between steps: a step of the walk allocates nothing
    // once they have grown.
    mutable std::vector<GridPosition> foundCells;
    std::vector<AICellView*> searchPath, lootPath, walkPath;
    std::vector<engine::Ref<AICellView>> movePath;
    std::vector<AICellView*> moveCells;
};

// The dwarf: front, back and side skeletons.
class AIDwarf : public AI {
public:
    engine::Ref<engine::SkeletonGraphic> front, back, side;
    float winAnimationDuration = 0;
    float lootActivationDelay = 0;

    void Initialize(std::array<std::array<engine::Ref<AICellView>, 5>, 5> cells, LootProgressView* progress) override;
    void ToIdleState() override;
    void Stop() override;
    engine::Routine ToCollectingState(AILootCell* loot, engine::Ref<engine::TweenPosition> tween) override;
    void RotateLeft() override;
    void RotateRight() override;
    void RotateUp(const std::vector<AICellView*>&, std::size_t) override { Select(back.Get()); }
    void RotateDown(const std::vector<AICellView*>&, std::size_t) override { Select(front.Get()); }
    void Reflect(engine::Fields& f);

protected:
    engine::SkeletonAnimationState* AnimationState() override;

private:
    void Select(engine::SkeletonGraphic* skeleton);
    engine::Ref<engine::SkeletonGraphic> current;
};

// The chameleon: one skeleton facing left or right.
class ChameleonAI : public AI {
public:
    engine::Ref<engine::SkeletonGraphic> skeletonGraphic;

    void Stop() override;
    void RotateLeft() override;
    void RotateRight() override;
    void RotateUp(const std::vector<AICellView*>& path, std::size_t index) override { FaceNextStep(path, index); }
    void RotateDown(const std::vector<AICellView*>& path, std::size_t index) override { FaceNextStep(path, index); }
    void Reflect(engine::Fields& f);

protected:
    engine::SkeletonAnimationState* AnimationState() override;

private:
    void FaceNextStep(const std::vector<AICellView*>& path, std::size_t index);
};

// The stork: the chameleon's turns, its own pickup.
class AIStork : public ChameleonAI {
public:
    float lootActivationDelay = 0;

    engine::Routine ToCollectingState(AILootCell* loot, engine::Ref<engine::TweenPosition> tween) override;
    void Reflect(engine::Fields& f);
};

// A walk card: a character on the free centre collects the loot the daubs leave.
class AICardView : public ProgressCardViewGeneric<AICellView> {
public:
    engine::TemplatePtr characterTemplate;
    engine::Ref<engine::GameObject> characterParent;

    void BeginGame(CardDataPtr data) override;
    void CheckProgress(AICellView& cell) override;
    void DrawBingo() override;
    void Stop();
    AI* Character() const { return ai.Get(); }

    void Reflect(engine::Fields& f);

protected:
    ProgressView* CreateDefaultProgressView(engine::GameObject* parent) override;

private:
    void CreateAI();
    void DestroyAI();
    engine::Ref<AI> ai;
};

// Plays a walk card on a rules or preview screen: four tracks bound to chosen cells, an animation
// driving cellIndex (the cells counted row by row) daubs cells one by one, the character collects
// the loot, and the card is drawn as won once its progress view shows every track full.
class AICardAnimator : public engine::Component {
public:
    // A chosen cell (its place in the row-by-row list) and the track its number moves.
    struct LootInfo {
        int CellIndex = 0;
        int ProgressIndex = 0;
        void Reflect(engine::Fields& f);
    };

    std::vector<LootInfo> loots;
    engine::Ref<AICardView> cardView;
    int stepsForProgress = 3;
    int cellIndex = 0;

    const std::shared_ptr<UpgradeData>& ProgressData() const { return progressData; }
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override { animationFinished.Reset(); }

private:
    void CheckBingo();

    int lastCellIndex = 0;
    std::vector<engine::Ref<AICellView>> cells;
    std::shared_ptr<UpgradeData> progressData;
    engine::Subscription animationFinished;
};

extern template class GameControllerGeneric<AICardView, AICellView>;
extern template class CustomLogicGameController<AICardView, AICellView>;
extern template class ProgressGameController<AICardView, AICellView>;

// The walk room: upgrade tracks on cards with a free centre, where the character starts.
class AIGameController : public ProgressGameController<AICardView, AICellView> {
public:
    int stepsForProgress = 3;
    int progressCountForBingo = 3;

    std::shared_ptr<ICardProvider> CreateCardProvider() override { return std::make_shared<BasicCardProvider>(); }
    ProgressDataPtr CreateProgressData() override;
    void FinishRound(bool showRoundOver) override;
    void Reflect(engine::Fields& f);
};
