/*
 * Runs the cell, card and room side of a bingo game in which daubs advance progress tracks. Each
 * room's CreateProgressData supplies the track model, and HappyFlightCardView passes a daub to
 * that model and then hands the resulting progress to its ProgressView. ProgressUserData counts
 * daubs and spends a power-up whenever its countdown runs out, working directly on cell data and
 * not on views. ProgressCardAnimator drives one card from plain fields and must pass through Start
 * before Update has any cells to act on.
 */
#include "game/variants/ProgressGames.h"

#include "game/variants/HappyFlightProgressView.h"

#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"

// These match the extern template declarations in the header, which stop other translation units
// from instantiating the classes themselves. Dropping one leads to unresolved symbols at link
// time.
template class GameControllerGeneric<ProgressCardView, ProgressCellView>;
template class CustomLogicGameController<ProgressCardView, ProgressCellView>;
template class ProgressGameController<ProgressCardView, ProgressCellView>;
template class GameControllerGeneric<HappyFlightCardView, ProgressCellView>;
template class CustomLogicGameController<HappyFlightCardView, ProgressCellView>;
template class ProgressGameController<HappyFlightCardView, ProgressCellView>;

namespace {

// Narrows an int setting to the byte the progress model takes. Out-of-range input is logged and
// clamped, so 300 becomes 255 and -1 becomes 0; a bare cast would wrap 300 to 44.
std::uint8_t TrackValue(int value, const char* name) {
    if (value < 0 || value > 255) {
        Logger::LogError(std::string("The room's ") + name + " " + std::to_string(value) + " is outside 0..255",
                         LoggerGroups::UNGROUPED);
        return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

// ----- ProgressCellView -----

void ProgressCellView::Awake() {
    RegisterMessage("OnClicked", [this](const std::optional<std::string>&) { OnClicked(); });
    RegisterMessage("EventTrigger_OnClick", [this](const std::optional<std::string>&) { OnClicked(); });
}

// The search runs once, and its flag is set before the result is known, so a missing sprite is
// logged and reported a single time. While filledGroup is unset the flag stays false, which leaves
// a later call free to search.
engine::UISprite* ProgressCellView::FilledSprite() {
    if (!filledSpriteLooked && filledGroup) {
        filledSpriteLooked = true;
        filledSprite = filledGroup->GetComponentInChildren<engine::UISprite>(true);
        if (!filledSprite) {
            Logger::LogError("Failed to get FilledSprite " + gameObject().name(), LoggerGroups::UNGROUPED);
            Analytic::SendEvent("error_get_FilledSprite");
        }
    }
    return filledSprite.Get();
}

// The animator is looked up on first use and the result is kept even when there is none; the
// trigger is then dropped silently.
void ProgressCellView::Fire(const char* trigger) {
    if (!animatorLooked) {
        animatorLooked = true;
        animator = gameObject().GetComponent<engine::Animator>();
    }
    if (engine::Animator* a = animator.Get()) a->SetTrigger(trigger);
}

// Readies the cell for a new round by clearing the state of the data object it is given, not just
// the view. Null data is accepted and leaves an empty label.
void ProgressCellView::Setup(::CellData* data, bool) {
    cellData = data;
    if (cellData) {
        cellData->powerup.reset();
        cellData->numberWasCalled = false;
        cellData->clickedPosition = false;
    }
    if (auto* label = defaultNumberLabel.Get()) {
        label->gameObject().SetActive(true);
        label->SetText(cellData ? std::to_string(cellData->number) : std::string());
    }
    if (auto* group = filledGroup.Get()) group->SetActive(false);
}

// Without a filled sprite the caller gets a default-constructed style.
DaubStyle ProgressCellView::GetDaubStyle() {
    DaubStyle style;
    if (auto* filled = FilledSprite()) {
        style.atlas = filled->atlas();
        style.centerSpriteName = filled->spriteName();
    }
    return style;
}

void ProgressCellView::ApplyDaubStyle(const DaubStyle& style) {
    auto* filled = FilledSprite();
    if (!filled) return;
    filled->SetAtlas(style.atlas);
    filled->SetSpriteName(style.centerSpriteName);
    // Comes after the atlas and sprite name are set, because the size is taken from the sprite
    // then in use.
    filled->MakePixelPerfect();
}

// The data is marked as clicked for both kinds of daub. A power-up daub leaves the number and the
// filled group as they are, since StartPowerupFly shows that group for the flight.
void ProgressCellView::SwitchToDaubState(bool isDaubedByPowerUp) {
    if (cellData) cellData->clickedPosition = true;
    if (!isDaubedByPowerUp) {
        if (auto* group = filledGroup.Get()) group->SetActive(false);
        if (auto* label = defaultNumberLabel.Get()) label->gameObject().SetActive(false);
    }
    if (auto* anchor = powerupAnchor.Get()) anchor->SetActive(false);
}

void ProgressCellView::StartPowerupFly() {
    if (auto* group = filledGroup.Get()) group->SetActive(true);
}

void ProgressCellView::PlayWrongDaubAnimation() { Fire(WRONG_DAUB_TRIGGER); }

void ProgressCellView::PlayDaubAnimation() {
    if (auto* group = filledGroup.Get()) group->SetActive(false);
    Fire(DAUB_TRIGGER);
}

void ProgressCellView::Reflect(engine::Fields& f) {
    f.Ref("defaultNumberLabel", defaultNumberLabel);
    f.Ref("powerupAnchor", powerupAnchor);
    f.Ref("filledGroup", filledGroup);
}

// ----- ProgressCardAnimator -----

void ProgressCardAnimator::Start() {
    // Taking the starting values as already seen keeps the first Update from treating them as
    // changes. This happens before the early return, so it holds without a card too.
    lastCellIndex = cellIndex;
    lastProgressIndex = progressIndex;
    lastProgressValue = progressValue;
    lastBingo = bingo;
    ProgressCardView* card = cardView.Get();
    if (!card) {
        Logger::LogError("The progress card animator has no card", LoggerGroups::UNGROUPED);
        return;
    }
    const std::uint8_t steps = TrackValue(stepsForProgress, "stepsForProgress");
    // Only the step count comes from a field; the track count and the count needed for bingo are
    // both zero here.
    card->Initialize(std::make_shared<UpgradeData>(0, steps, 0));
    CardProviderWithoutCenter provider;
    card->BeginGame(provider.GetCard());
    cells.clear();
    // Cells are stored row by row, so index SIZE + 2 is column 2 of row 1. GetCell takes the
    // column first.
    for (int row = 0; row < CardData::SIZE; ++row)
        for (int column = 0; column < CardData::SIZE; ++column) cells.emplace_back(card->GetCell(column, row));
    progressView = card->gameObject().GetComponentInChildren<ProgressView>(true);
    if (ProgressView* view = progressView.Get()) view->Initialize(steps);
}

// Returns null both for an index outside the list, which is logged, and for a cell that no longer
// exists, which is not.
ProgressCellView* ProgressCardAnimator::CellAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= cells.size()) {
        Logger::LogError("The progress card animator has no cell " + std::to_string(index), LoggerGroups::UNGROUPED);
        return nullptr;
    }
    return cells[static_cast<std::size_t>(index)].Get();
}

// Polls the fields and acts only on a difference from the last seen value. That value is stored
// before the work is done, so a bad index is not retried on each frame.
void ProgressCardAnimator::Update() {
    ProgressCardView* card = cardView.Get();
    if (!card) return;
    if (cellIndex != lastCellIndex) {
        lastCellIndex = cellIndex;
        if (ProgressCellView* cell = CellAt(cellIndex)) card->ProcessDaub(*cell);
    }
    // A change of either field, or of both in one frame, starts a single animation. It begins at
    // the current cellIndex, including one changed in this same frame.
    if (progressIndex != lastProgressIndex || progressValue != lastProgressValue) {
        lastProgressIndex = progressIndex;
        lastProgressValue = progressValue;
        ProgressView* view = progressView.Get();
        if (ProgressCellView* cell = CellAt(cellIndex); view && cell)
            view->AnimateProgress(cell, TrackValue(progressIndex, "progressIndex"), TrackValue(progressValue, "progressValue"));
    }
    if (bingo != lastBingo) {
        lastBingo = bingo;
        // Only the step from false to true draws the bingo; going back to false merely readies the
        // next one.
        if (bingo) card->DrawBingo();
    }
}

void ProgressCardAnimator::Reflect(engine::Fields& f) {
    f.Ref("cardView", cardView);
    f.Value("stepsForProgress", stepsForProgress);
    f.Value("cellIndex", cellIndex);
    f.Value("progressIndex", progressIndex);
    f.Value("progressValue", progressValue);
    f.Value("bingo", bingo);
}

// ----- ProgressUserData -----

ProgressUserData::ProgressUserData(std::string country, std::string avatarUrl, bool hasDefaultAvatar,
                                   std::string frameUrl, std::shared_ptr<PowerupsSharedData> shared)
    : powerupsSharedData(std::move(shared)),
      country(std::move(country)),
      frameUrl(std::move(frameUrl)),
      avatarUrl(std::move(avatarUrl)),
      hasDefaultAvatar(hasDefaultAvatar) {
    // The parameter has been moved from by now, so the body reads the member. With no shared data
    // the countdown keeps its default and ProcessCellDaub never applies a power-up.
    if (powerupsSharedData) {
        powerUps.UpdateData(powerupsSharedData->Powerups);
        leftStepsForActivatePowerUp = powerupsSharedData->PowerupsCountSteps;
    }
}

// Spends one random power-up each time the countdown reaches zero. With PowerupsCountSteps at 3,
// two daubs leave 2 and then 1, and the third applies a power-up and resets the count to 3. With
// no power-ups left the count keeps falling, so one added later is used on the next daub.
void ProgressUserData::ProcessCellDaub() {
    leftStepsForActivatePowerUp -= 1;
    if (leftStepsForActivatePowerUp >= 1 || powerUps.Count <= 0 || !powerupsSharedData) return;
    const PowerUpType type = powerUps.GetRandomPowerUp();
    powerUps.Remove(type);
    leftStepsForActivatePowerUp = powerupsSharedData->PowerupsCountSteps;
    ApplyPowerUp(powerupsSharedData->GetPowerUp(type));
}

// Fills the shared card cache with this player's cards, lets the helper pick cells and marks them.
// The caches belong to the shared data, so the result must be used before another call refills
// them.
void ProgressUserData::ApplyPowerUp(const PowerUpDataPtr& data) {
    if (!data || data->countCellsInCard <= 0 || !powerupsSharedData) return;
    std::vector<CardDataPtr>& cards = powerupsSharedData->CardsCache;
    cards.clear();
    for (const auto& card : Cards)
        if (card && card->CardData) cards.push_back(card->CardData);
    auto& cells = PowerUpsHelper::GetCardCellsForPowerUp(data, cards, powerupsSharedData->NewCardCellsPowerupsCache,
                                                         powerupsSharedData->FreeCellsCache);
    // The cache keeps its room, not the cards.
    cards.clear();
    // For other profit types the chosen cells are left unmarked here.
    if (data->powerUpProfitType != PowerUpProfitType::Daub) return;
    for (CellData* cell : cells) {
        if (!cell) continue;
        // Setting both flags makes the cell count as called and as clicked, without any click from
        // the player.
        cell->numberWasCalled = true;
        cell->clickedPosition = true;
    }
}

// ----- the rooms -----

ProgressDataPtr UpgradeGameController::CreateProgressData() {
    // The settings are editable ints, so each passes through TrackValue before it reaches the
    // byte-sized model.
    return std::make_shared<UpgradeData>(TrackValue(progressCount, "progressCount"),
                                         TrackValue(stepsForProgress, "stepsForProgress"),
                                         TrackValue(progressCountForBingo, "progressCountForBingo"));
}

void UpgradeGameController::Reflect(engine::Fields& f) {
    // The base fields are bound first; progressCount is not bound here although CreateProgressData
    // reads it.
    ProgressGameController::Reflect(f);
    f.Value("stepsForProgress", stepsForProgress);
    f.Value("progressCountForBingo", progressCountForBingo);
}

ProgressDataPtr TwoColumnsGameController::CreateProgressData() {
    return std::make_shared<TwoColumnsData>(TrackValue(progressCount, "progressCount"),
                                            TrackValue(stepsForProgress, "stepsForProgress"),
                                            TrackValue(progressCountForBingo, "progressCountForBingo"));
}

void TwoColumnsGameController::Reflect(engine::Fields& f) {
    ProgressGameController::Reflect(f);
    f.Value("stepsForProgress", stepsForProgress);
    f.Value("progressCountForBingo", progressCountForBingo);
}

// DaubCell fills in the booster, which picks the socket, while the progress value comes from one
// fixed slot. Both boosters therefore show the same flight progress. A daub that the model turns
// down animates nothing.
void HappyFlightCardView::CheckProgress(ProgressCellView& cell) {
    std::uint8_t booster = 0;
    if (!ProgressData || !cell.CellData() || !ProgressData->DaubCell(cell.CellData()->number, booster)) return;
    const auto& progress = ProgressData->Progress();
    if (ProgressView* view = progressView.Get(); view && !progress.empty())
        view->AnimateProgress(&cell, booster, progress[HappyFlightData::PROGRESS_INDEX]);
}

ProgressView* HappyFlightCardView::CreateDefaultProgressView(engine::GameObject* parent) {
    return parent->AddComponent<HappyFlightProgressView>();
}
