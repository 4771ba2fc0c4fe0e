/*
 * Runs a bingo variant where a character walks over the daubed cells of a card and picks up the
 * loot lying there. A daub reaches AICardView::CheckProgress, which updates progress and then
 * calls CellClicked on the character; that picks a path, and the coroutines Move, MoveOneCell and
 * ToCollectingState play it out over several frames. Loot enters through the progress view's
 * LootCreated event into lootByCell and leaves that list just before it is collected. currentState
 * ties this together: a daub starts a walk only from Idle, so each walk has to end there or hand
 * over to another walk. AICardAnimator drives the same card from an animated cell index instead of
 * a player.
 */
#include "game/variants/WalkGame.h"

#include <cmath>
#include <utility>

#include "core/AudioManager.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIWidget.h"

// These match the extern template declarations in the header: other files that include it rely on
// the instantiations made here, and would fail to link without them.
template class GameControllerGeneric<AICardView, AICellView>;
template class CustomLogicGameController<AICardView, AICellView>;
template class ProgressGameController<AICardView, AICellView>;

// ----- AILootCell -----

void AILootCell::Collect() {
    // A second call does nothing, so the flight to the socket starts once until Recycle clears the
    // flag.
    if (collected) return;
    collected = true;
    if (auto* widget = sprite.Get()) {
        // Kept only the first time. Recycle puts the depth back but leaves the stored value, so a
        // reused cell never records the raised depth as its own.
        if (!spriteDepth) spriteDepth = widget->depth();
        widget->SetDepth(FLYING_SPRITE_DEPTH);
    }
    StraightTween();
}

void AILootCell::Activate() {
    if (!activationTrigger.empty())
        if (engine::Animator* a = animator.Get()) {
            a->SetTrigger(activationTrigger);
            // Set only when a trigger was really sent, so that Recycle rebinds the animator only
            // after a change.
            activated = true;
        }
}

void AILootCell::Recycle() {
    LootCell::Recycle();
    collected = false;
    // A loot that was never collected has no stored depth, and its sprite is left as it is.
    if (auto* widget = sprite.Get(); widget && spriteDepth) widget->SetDepth(*spriteDepth);
    if (engine::Animator* a = animator.Get(); a && std::exchange(activated, false)) a->Rebind();
}

void AILootCell::Reflect(engine::Fields& f) {
    LootCell::Reflect(f);
    f.Ref("sprite", sprite);
    f.Value("activationTrigger", activationTrigger);
    f.Ref("animator", animator);
}

// ----- AI -----

void AI::OnDestroy() { lootCreated.Reset(); }

// The grid is indexed by X first, then Y, the same order in which AICardView numbers its cells.
// With no progress view the character still walks, but hears of no loot.
void AI::Initialize(std::array<std::array<engine::Ref<AICellView>, 5>, 5> grid, LootProgressView* progress) {
    cells = grid;
    progressView = progress;
    lootCreated.Reset();
    if (progress)
        lootCreated = progress->LootCreated.Add([this](LootCell& loot, ICellView& cell) {
            auto* lootCell = dynamic_cast<AILootCell*>(&loot);
            auto* aiCell = dynamic_cast<AICellView*>(&cell);
            if (!lootCell || !aiCell) return;
            // A cell holds one entry at most: new loot on a listed cell replaces the old entry in
            // its place.
            for (auto& entry : lootByCell)
                if (entry.first.Get() == aiCell) {
                    entry.second = lootCell;
                    return;
                }
            lootByCell.emplace_back(aiCell, lootCell);
        });
    // Walkability is asked through the callback, so cells daubed after this point count without
    // building the finder again. A missing cell is a wall.
    pathFinder.emplace(5, 5, [this](int x, int y) {
        AICellView* cell = cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)].Get();
        return cell && cell->IsWalkable();
    });
    // A path crosses the card at most once over.
    const std::size_t longest = 5 * 5;
    foundCells.reserve(longest);
    for (auto* list : {&searchPath, &lootPath, &walkPath, &moveCells}) list->reserve(longest);
    movePath.reserve(longest);
    lootByCell.reserve(longest);
    SetInitialPosition();
    // The state is still None on a new character, so this passes the check in ToIdleState and
    // starts the idle animation.
    ToIdleState();
}

// Puts the character on the centre cell, hides that cell and marks it as clicked. Without a centre
// cell currentCell stays empty and no path can be found.
void AI::SetInitialPosition() {
    AICellView* centre = cells[2][2].Get();
    if (!centre) return;
    if (centre->CellData()) centre->CellData()->clickedPosition = true;
    centre->gameObject().SetActive(false);
    gameObject().SetPosition(centre->gameObject().position());
    currentCell = centre;
}

engine::SkeletonAnimationState* AI::AnimationState() { return nullptr; }

void AI::PlayAnimation(const std::string& name, bool loop) {
    if (engine::SkeletonAnimationState* state = AnimationState()) state->SetAnimation(0, name, loop);
}

bool AI::WinAnimationDone() {
    engine::SkeletonAnimationState* state = AnimationState();
    engine::TrackEntry* entry = state ? state->GetCurrent(0) : nullptr;
    // Also true when there is no skeleton, no track, or another animation has taken the track
    // over; otherwise a routine waiting for the win animation would wait for one that cannot
    // finish.
    return !entry || entry->animationName != winAnimationName || entry->IsComplete();
}

void AI::ToIdleState() {
    if (currentState == State::Idle) return;
    PlayAnimation(idleAnimationName, true);
    currentState = State::Idle;
}

void AI::ToMovingState(AICellView& target, const std::vector<AICellView*>& path, std::size_t index) {
    // Turning comes before the state check because each step may change direction, while the walk
    // animation starts only on entering the state and runs on across steps.
    Rotate(target, path, index);
    if (currentState == State::Moving) return;
    currentState = State::Moving;
    PlayAnimation(walkAnimationName, true);
}

// Compares the target with currentCell, so it has to run before MoveOneCell moves currentCell on.
// X is tested first and a larger Y means down: from (2,2) to (2,3) the character turns down.
void AI::Rotate(AICellView& target, const std::vector<AICellView*>& path, std::size_t index) {
    AICellView* current = currentCell.Get();
    if (!current) return;
    if (target.X > current->X) RotateRight();
    else if (target.X < current->X) RotateLeft();
    else if (target.Y > current->Y) RotateDown(path, index);
    else if (target.Y < current->Y) RotateUp(path, index);
}

// Turns grid positions into cells. foundCells is a shared scratch list, overwritten by each
// search, so the result is copied to out before another search runs.
bool AI::FindCells(AICellView* current, AICellView* target, std::vector<AICellView*>& out) const {
    if (!current || !target || !pathFinder) return false;
    if (!pathFinder->FindPath({current->X, current->Y}, {target->X, target->Y}, foundCells)) return false;
    out.clear();
    for (const GridPosition& p : foundCells)
        out.push_back(cells[static_cast<std::size_t>(p.x)][static_cast<std::size_t>(p.y)].Get());
    return true;
}

bool AI::FindLootPath(AICellView* current) {
    bool found = false;
    for (const auto& [cell, loot] : lootByCell)
        if (FindCells(current, cell.Get(), searchPath) && (!found || searchPath.size() < lootPath.size())) {
            std::swap(searchPath, lootPath);
            found = true;
        }
    return found;
}

std::optional<std::vector<AICellView*>> AI::GetPath(AICellView* current, AICellView* target) const {
    std::vector<AICellView*> path;
    if (!FindCells(current, target, path)) return std::nullopt;
    return path;
}

std::optional<std::vector<AICellView*>> AI::CheckLoots(AICellView* current) {
    if (!FindLootPath(current)) return std::nullopt;
    return lootPath;
}

// Picks up loot on the current cell without the collecting animation. Move uses it on walks toward
// a daub, which can pass over loot or have some appear underfoot.
void AI::GetLootImmediately() {
    AICellView* current = currentCell.Get();
    for (auto it = lootByCell.begin(); it != lootByCell.end(); ++it)
        if (it->first.Get() == current) {
            AILootCell* loot = it->second.Get();
            // The entry goes even if its loot no longer exists, and it goes before Collect so that
            // no later search leads back to it.
            lootByCell.erase(it);
            if (loot) loot->Collect();
            return;
        }
}

void AI::CellClicked(AICellView& targetCell) {
    // A daub during a walk or pickup starts nothing itself. Loot it leaves is still found, because
    // Move searches again before it goes idle.
    if (currentState != State::Idle) return;
    if (FindLootPath(currentCell.Get())) {
        StartMove(lootPath, true);
        return;
    }
    if (FindCells(currentCell.Get(), &targetCell, walkPath)) StartMove(walkPath, false);
}

void AI::StartMove(const std::vector<AICellView*>& path, bool targetIsLoot) {
    // One walk at a time: a click walks only from the idle state, and a walk that turns toward loot
    // ends as soon as the new one has started, so the lists are the new walk's alone.
    movePath.assign(path.begin(), path.end());
    // The same path twice: movePath holds references that notice a destroyed cell, while moveCells
    // is the plain list the turning methods take.
    moveCells.assign(path.begin(), path.end());
    StartCoroutine(Move(targetIsLoot));
}

// Walks movePath cell by cell. A walk toward a daub looks for loot after each step and turns off
// as soon as some is reachable; a walk toward loot finishes first and searches at its end.
engine::Routine AI::Move(bool targetIsLoot) {
    for (std::size_t index = 0; index < movePath.size(); ++index) {
        AICellView* cell = movePath[index].Get();
        if (!cell) co_return;
        // The cell already stood on needs no step, but the loot checks below still run for it.
        if (cell != currentCell.Get()) co_await MoveOneCell(cell, moveCells, index);
        if (!targetIsLoot) {
            GetLootImmediately();
            if (FindLootPath(currentCell.Get())) {
                StartMove(lootPath, true);
                // Leaving at once matters: StartMove has just overwritten movePath, and this loop
                // would otherwise walk the new path too.
                co_return;
            }
        }
    }
    // Loot may have appeared or become reachable during the walk, so the character goes idle only
    // when none can be reached.
    if (FindLootPath(currentCell.Get())) {
        StartMove(lootPath, true);
        co_return;
    }
    ToIdleState();
}

engine::Routine AI::MoveOneCell(AICellView* target, const std::vector<AICellView*>& path, std::size_t index) {
    ToMovingState(*target, path, index);
    // Set as the step begins, not on arrival: until the tween ends, currentCell is the cell being
    // walked to.
    currentCell = target;
    engine::Ref<engine::TweenPosition> tween(TweenToPoint(*target));
    // Only the last cell of a path gets the full pickup, and it starts while the tween may still
    // be running. Each ToCollectingState decides whether to wait for the arrival.
    if (index + 1 == path.size())
        for (auto it = lootByCell.begin(); it != lootByCell.end(); ++it)
            if (it->first.Get() == target) {
                AILootCell* loot = it->second.Get();
                // Removed before the wait below, since loot created meanwhile can grow the list
                // and invalidate the iterator. The break afterwards is needed for the same reason.
                lootByCell.erase(it);
                if (loot) co_await ToCollectingState(loot, tween);
                break;
            }
    while (tween.Get() && tween->enabled()) co_await engine::NextFrame{};
}

// Starts a step at constant speed and returns its tween, or null when the character was placed at
// once. The target is converted to the parent's space because the tween works on the local
// position.
engine::TweenPosition* AI::TweenToPoint(AICellView& target) {
    engine::GameObject* parent = gameObject().parent();
    const engine::Vector3 world = target.gameObject().position();
    const engine::Vector3 to = parent ? parent->InverseTransformPoint(world) : world;
    const engine::Vector3 d = to - gameObject().localPosition();
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // With a distance of 300 and a speed of 150 the step takes 2 seconds. A speed of zero or less
    // gives duration 0, which makes the step a jump.
    const float duration = speed > 0 ? distance / speed : 0.0f;
    if (duration <= 0) {
        gameObject().SetLocalPosition(to);
        return nullptr;
    }
    engine::TweenPosition* tween = engine::TweenPosition::Begin(&gameObject(), duration, to);
    tween->method = engine::UITweener::Method::Linear;
    return tween;
}

engine::Routine AI::ToCollectingState(AILootCell* loot, engine::Ref<engine::TweenPosition>) {
    // The loot can be destroyed during the delay, so it is looked up again through the reference
    // instead of using the pointer.
    engine::Ref<AILootCell> kept(loot);
    currentState = State::Collecting;
    PlayAnimation(winAnimationName, false);
    if (!winSound.empty()) AudioManager::PlaySound(winSound, 1.0f);
    co_await engine::WaitForSeconds{collectingDelay};
    if (AILootCell* l = kept.Get()) l->Collect();
    while (!WinAnimationDone()) co_await engine::NextFrame{};
}

// Halts the walk where it is but leaves currentState alone. Overrides call ToIdleState afterwards;
// otherwise CellClicked would go on ignoring daubs.
void AI::Stop() {
    StopAllCoroutines();
    if (auto* tween = gameObject().GetComponent<engine::TweenPosition>()) tween->SetEnabled(false);
}

void AI::Reflect(engine::Fields& f) {
    f.Value("walkAnimationName", walkAnimationName);
    f.Value("idleAnimationName", idleAnimationName);
    f.Value("winAnimationName", winAnimationName);
    f.Value("speed", speed);
    f.Value("collectingDelay", collectingDelay);
    f.Value("winSound", winSound);
}

// ----- AIDwarf -----

engine::SkeletonAnimationState* AIDwarf::AnimationState() {
    engine::SkeletonGraphic* skeleton = current.Get();
    return skeleton ? &skeleton->AnimationState() : nullptr;
}

void AIDwarf::Initialize(std::array<std::array<engine::Ref<AICellView>, 5>, 5> grid, LootProgressView* progress) {
    current = front;
    AI::Initialize(grid, progress);
}

// Shows one of the three skeletons and hides the others; null hides them all and leaves nothing to
// animate. In mid-walk the newly shown skeleton has to be given the walk animation, as
// ToMovingState starts it only on entering the state.
void AIDwarf::Select(engine::SkeletonGraphic* skeleton) {
    for (engine::SkeletonGraphic* each : {front.Get(), back.Get(), side.Get()})
        if (each) each->gameObject().SetActive(each == skeleton);
    current = skeleton;
    if (currentState == State::Moving) PlayAnimation(walkAnimationName, true);
}

void AIDwarf::RotateLeft() {
    const engine::Vector3 s = gameObject().localScale();
    // The absolute value makes the turn repeatable: a scale of 1 or -1 both become -1, where a
    // plain sign change would flip back on a second left step.
    gameObject().SetLocalScale({-std::abs(s.x), s.y, s.z});
    Select(side.Get());
}

void AIDwarf::RotateRight() {
    const engine::Vector3 s = gameObject().localScale();
    gameObject().SetLocalScale({std::abs(s.x), s.y, s.z});
    Select(side.Get());
}

void AIDwarf::ToIdleState() {
    // Repeats the check of the base method because Select comes first and would otherwise restart
    // a skeleton that is already idle. The base call follows so that the idle animation plays on
    // the front one.
    if (currentState == State::Idle) return;
    Select(front.Get());
    AI::ToIdleState();
}

void AIDwarf::Stop() {
    AI::Stop();
    ToIdleState();
}

// Both delays run while the dwarf may still be walking in, and the win animation waits for the
// arrival. With delays of 0.2 and 0.3 and a step of 1 second, the loot flies off at 0.5 and the
// win animation starts at 1.
engine::Routine AIDwarf::ToCollectingState(AILootCell* loot, engine::Ref<engine::TweenPosition> tween) {
    engine::Ref<AILootCell> kept(loot);
    currentState = State::Collecting;
    co_await engine::WaitForSeconds{lootActivationDelay};
    if (AILootCell* l = kept.Get()) l->Activate();
    co_await engine::WaitForSeconds{collectingDelay};
    if (!winSound.empty()) AudioManager::PlaySound(winSound, 1.0f);
    if (AILootCell* l = kept.Get()) l->Collect();
    while (tween.Get() && tween->enabled()) co_await engine::NextFrame{};
    Select(front.Get());
    // Looped, so it fills winAnimationDuration whatever its own length; the next walk or idle
    // state replaces it.
    PlayAnimation(winAnimationName, true);
    co_await engine::WaitForSeconds{winAnimationDuration};
}

void AIDwarf::Reflect(engine::Fields& f) {
    AI::Reflect(f);
    f.Ref("front", front);
    f.Ref("back", back);
    f.Ref("side", side);
    f.Value("winAnimationDuration", winAnimationDuration);
    f.Value("lootActivationDelay", lootActivationDelay);
}

// ----- ChameleonAI and AIStork -----

engine::SkeletonAnimationState* ChameleonAI::AnimationState() {
    engine::SkeletonGraphic* skeleton = skeletonGraphic.Get();
    return skeleton ? &skeleton->AnimationState() : nullptr;
}

void ChameleonAI::Stop() {
    AI::Stop();
    ToIdleState();
}

void ChameleonAI::RotateLeft() {
    const engine::Vector3 s = gameObject().localScale();
    gameObject().SetLocalScale({-std::abs(s.x), s.y, s.z});
}

void ChameleonAI::RotateRight() {
    const engine::Vector3 s = gameObject().localScale();
    gameObject().SetLocalScale({std::abs(s.x), s.y, s.z});
}

// A vertical step has no side of its own, so the character faces the next horizontal step ahead.
// On the path (2,2), (2,3), (3,3) with index 1, the pair (2,3) and (3,3) shares Y and X grows, so
// it turns right. With no such pair it keeps its facing.
void ChameleonAI::FaceNextStep(const std::vector<AICellView*>& path, std::size_t index) {
    for (std::size_t i = index; i + 1 < path.size(); ++i) {
        const AICellView* a = path[i];
        const AICellView* b = path[i + 1];
        if (a && b && a->Y == b->Y) {
            if (a->X < b->X) RotateRight();
            else RotateLeft();
            return;
        }
    }
}

void ChameleonAI::Reflect(engine::Fields& f) {
    AI::Reflect(f);
    f.Ref("skeletonGraphic", skeletonGraphic);
}

engine::Routine AIStork::ToCollectingState(AILootCell* loot, engine::Ref<engine::TweenPosition> tween) {
    engine::Ref<AILootCell> kept(loot);
    while (tween.Get() && tween->enabled()) co_await engine::NextFrame{};
    currentState = State::Collecting;
    if (!winSound.empty()) AudioManager::PlaySound(winSound, 1.0f);
    PlayAnimation(winAnimationName, false);
    co_await engine::WaitForSeconds{lootActivationDelay};
    if (AILootCell* l = kept.Get()) l->Activate();
    co_await engine::WaitForSeconds{collectingDelay};
    if (AILootCell* l = kept.Get()) l->Collect();
    while (!WinAnimationDone()) co_await engine::NextFrame{};
}

void AIStork::Reflect(engine::Fields& f) {
    ChameleonAI::Reflect(f);
    f.Value("lootActivationDelay", lootActivationDelay);
}

// ----- AICardView -----

namespace {

// The loot of a card whose view has no templates: it waits on its cell for the character.
class BareLootProgressView : public LootProgressView {
protected:
    // It has to be an AILootCell: the callback in AI::Initialize drops loot of other types, and
    // the character would never fetch it.
    LootCell* MakeBareLoot(engine::GameObject* parent) override {
        return engine::GameObject::Create("Loot", parent)->AddComponent<AILootCell>();
    }
};

// The character of a card whose template sets none: it walks at once and has no animations.
class BareCharacter : public ChameleonAI {};

}  // namespace

ProgressView* AICardView::CreateDefaultProgressView(engine::GameObject* parent) {
    return parent->AddComponent<BareLootProgressView>();
}

void AICardView::BeginGame(CardDataPtr data) {
    ProgressCardViewGeneric::BeginGame(std::move(data));
    // Coordinates come before CreateAI because the path search and the turns read X and Y. The
    // first index is X, matching the lookup in AI::FindCells.
    for (int i = 0; i < CardData::SIZE; ++i)
        for (int j = 0; j < CardData::SIZE; ++j)
            if (AICellView* cell = Cells[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)].Get()) {
                cell->X = i;
                cell->Y = j;
            }
    CreateAI();
}

void AICardView::CreateAI() {
    // A new game on the same card replaces the old character, so there are never two.
    DestroyAI();
    engine::GameObject* parent = characterParent ? characterParent.Get() : &gameObject();
    engine::GameObject* made = characterTemplate ? engine::Instantiate(characterTemplate, parent) : nullptr;
    AI* character = made ? made->GetComponent<AI>() : nullptr;
    if (made && !character) {
        Logger::LogError("The character template has no character", LoggerGroups::UNGROUPED);
        engine::Destroy(made);
    }
    if (!character) {
        auto* bare = engine::GameObject::Create("Character", parent)->AddComponent<BareCharacter>();
        // At this speed a step over a distance of 100 takes a tenth of a second.
        bare->speed = 1000;
        character = bare;
    }
    ai = character;
    character->Initialize(Cells, dynamic_cast<LootProgressView*>(progressView.Get()));
}

void AICardView::CheckProgress(AICellView& cell) {
    AI* character = ai.Get();
    // Without a character the daub does not reach the base progress either. DrawBingo removes the
    // character, so progress stops there too.
    if (!character) return;
    // Progress goes first, so that loot it leaves at once is already listed when CellClicked
    // searches.
    ProgressCardViewGeneric::CheckProgress(cell);
    character->CellClicked(cell);
}

void AICardView::DrawBingo() {
    ProgressCardViewGeneric::DrawBingo();
    DestroyAI();
}

void AICardView::DestroyAI() {
    if (AI* character = ai.Get()) engine::Destroy(&character->gameObject());
    ai = nullptr;
}

void AICardView::Stop() {
    if (!IsBingo())
        if (AI* character = ai.Get()) character->Stop();
}

void AICardView::Reflect(engine::Fields& f) {
    ProgressCardViewGeneric::Reflect(f);
    f.Asset("characterTemplate", characterTemplate);
    f.Ref("characterParent", characterParent);
}

// ----- AICardAnimator -----

void AICardAnimator::LootInfo::Reflect(engine::Fields& f) {
    f.Value("CellIndex", CellIndex);
    f.Value("ProgressIndex", ProgressIndex);
}

void AICardAnimator::Start() {
    // The starting index is taken as already seen: only a later change daubs a cell.
    lastCellIndex = cellIndex;
    AICardView* card = cardView.Get();
    if (!card) {
        Logger::LogError("The walk card animator has no card", LoggerGroups::UNGROUPED);
        return;
    }
    progressData = std::make_shared<UpgradeData>(4, static_cast<std::uint8_t>(std::clamp(stepsForProgress, 0, 255)), 4);
    card->Initialize(progressData);
    CardProviderWithoutCenter provider;
    card->BeginGame(provider.GetCard());
    animationFinished = card->AnimationFinished.Add([this](ProgressCardViewGeneric<AICellView>&) { CheckBingo(); });
    cells.clear();
    // Lists the cells row by row, while GetCell takes the column first. On a card five cells wide,
    // index 7 is row 1, column 2.
    for (int row = 0; row < CardData::SIZE; ++row)
        for (int column = 0; column < CardData::SIZE; ++column) cells.emplace_back(card->GetCell(column, row));
    // Tracks are bound by the number on a cell, which is known only once the card has been dealt.
    // If two entries share a cell, the later one wins.
    std::map<std::uint8_t, std::uint8_t> bound;
    for (const LootInfo& info : loots) {
        AICellView* cell = info.CellIndex >= 0 && static_cast<std::size_t>(info.CellIndex) < cells.size()
                               ? cells[static_cast<std::size_t>(info.CellIndex)].Get()
                               : nullptr;
        if (!cell || !cell->CellData() || info.ProgressIndex < 0 || info.ProgressIndex >= 4) {
            Logger::LogError("The walk card animator's loot " + std::to_string(info.CellIndex) + " names no cell or track",
                             LoggerGroups::UNGROUPED);
            continue;
        }
        bound[cell->CellData()->number] = static_cast<std::uint8_t>(info.ProgressIndex);
    }
    progressData->SetProgressIndexByNumber(std::move(bound));
}

void AICardAnimator::Update() {
    if (cellIndex == lastCellIndex) return;
    // Stored before the checks, so a bad index is logged once and not on every frame. Only the
    // value present at an update counts: a jump from 3 to 5 between two updates never daubs 4.
    lastCellIndex = cellIndex;
    AICardView* card = cardView.Get();
    if (!card) return;
    if (cellIndex < 0 || static_cast<std::size_t>(cellIndex) >= cells.size()) {
        Logger::LogError("The walk card animator has no cell " + std::to_string(cellIndex), LoggerGroups::UNGROUPED);
        return;
    }
    if (AICellView* cell = cells[static_cast<std::size_t>(cellIndex)].Get()) card->ProcessDaub(*cell);
}

void AICardAnimator::CheckBingo() {
    AICardView* card = cardView.Get();
    // Runs after each finished progress animation, so the win waits for the view to catch up; the
    // IsBingo check keeps it from being drawn twice.
    if (card && card->HasBingo() && !card->IsBingo()) card->DrawBingo();
}

void AICardAnimator::Reflect(engine::Fields& f) {
    f.Records("loots", loots);
    f.Ref("cardView", cardView);
    f.Value("stepsForProgress", stepsForProgress);
    f.Value("cellIndex", cellIndex);
}

// ----- AIGameController -----

ProgressDataPtr AIGameController::CreateProgressData() {
    // A plain cast would wrap: 300 would become 44 and -1 would become 255, where clamping gives
    // 255 and 0.
    auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    return std::make_shared<UpgradeData>(clamp(progressCount), clamp(stepsForProgress), clamp(progressCountForBingo));
}

void AIGameController::FinishRound(bool showRoundOver) {
    ProgressGameController::FinishRound(showRoundOver);
    // Characters are halted only when the round-over display follows; otherwise their walks go on.
    if (!showRoundOver) return;
    for (auto& ref : ActiveUserBingoCards)
        if (AICardView* card = ref.Get()) card->Stop();
}

void AIGameController::Reflect(engine::Fields& f) {
    ProgressGameController::Reflect(f);
    f.Value("stepsForProgress", stepsForProgress);
    f.Value("progressCountForBingo", progressCountForBingo);
}
