/*
 * Draws the classic bingo card and its cells and runs the lock that follows a bad call. A cell
 * view writes daubs and calls straight into the CellData it was given, so the card's line check
 * sees them without any copying. A bad call locks the card and starts the UnlockTimer coroutine,
 * which shows the crosses, counts down, removes them and returns the card to play. Widget
 * references are tested before use, so a card lacking some parts still keeps its state.
 */
#include "game/CardViews.h"

#include "core/RendererUtility.h"
#include "core/config/Localisation.h"
#include "engine/animation/Animation.h"
#include "engine/runtime/Format.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"

// ----- BingoCardViewBase -----

void BingoCardViewBase::Start() {
    if (auto* group = congratulationGroupGameObject.Get()) RendererUtility::RefreshMaterials(*group);
}

engine::Animator* BingoCardViewBase::Animator() {
    if (!animatorLooked) {
        // The flag, not the pointer, records that the search was made, so a card without an
        // animator is not searched again on each trigger.
        animatorLooked = true;
        animator = gameObject().GetComponentInChildren<engine::Animator>(true);
    }
    return animator.Get();
}

void BingoCardViewBase::FireTrigger(const char* trigger) {
    if (engine::Animator* a = Animator()) a->SetTrigger(trigger);
}

float BingoCardViewBase::CurrentStateLength() {
    engine::Animator* a = Animator();
    return a ? a->GetCurrentAnimatorStateInfo(0).length : 0.0f;
}

// ----- BingoCardCellUIController -----

void BingoCardCellUIController::Awake() {
    RegisterMessage("OnCellCardClicked", [this](const std::optional<std::string>&) { OnCellCardClicked(); });
}

engine::UILabel* BingoCardCellUIController::GetNotDaubedLabel() {
    return defaultNumberLabel.Get();
}

engine::UISprite* BingoCardCellUIController::FilledSprite() {
    // The flag is set only once the group exists, so a call made before that does not block a
    // later search.
    if (!filledSpriteLooked && filledGroup) {
        filledSpriteLooked = true;
        filledSprite = filledGroup->GetComponentInChildren<engine::UISprite>(true);
    }
    return filledSprite.Get();
}

void BingoCardCellUIController::Setup(::CellData* data, bool isCenter) {
    // The data is borrowed: it belongs to the CardData that the card view holds, and the pointer
    // must not outlive it.
    cellData = data;
    if (cellData) cellData->powerup.reset();
    const std::string text = isCenter || !cellData ? std::string() : std::to_string(cellData->number);
    if (auto* label = daubNumberLabel.Get()) {
        label->gameObject().SetActive(false);
        label->SetText(text);
    }
    if (auto* label = defaultNumberLabel.Get()) {
        label->gameObject().SetActive(true);
        label->SetText(text);
    }
    if (auto* group = filledGroup.Get()) group->SetActive(isCenter);
    if (cellData) {
        // Both flags follow isCenter: the centre counts in lines at once, and any other cell
        // starts uncalled and undaubed.
        cellData->numberWasCalled = isCenter;
        cellData->clickedPosition = isCenter;
    }
    if (auto* sprite = daubSprite.Get()) {
        sprite->MakePixelPerfect();
        sprite->gameObject().SetActive(false);
    }
}

DaubStyle BingoCardCellUIController::GetDaubStyle() {
    DaubStyle style;
    if (auto* sprite = daubSprite.Get()) {
        style.atlas = sprite->atlas();
        style.daubSpriteName = sprite->spriteName();
    }
    if (auto* filled = FilledSprite()) style.centerSpriteName = filled->spriteName();
    return style;
}

void BingoCardCellUIController::ApplyDaubStyle(const DaubStyle& style) {
    if (auto* sprite = daubSprite.Get()) {
        sprite->SetAtlas(style.atlas);
        sprite->SetSpriteName(style.daubSpriteName);
        // The size is adjusted last, since it depends on the atlas and sprite name just set.
        sprite->MakePixelPerfect();
    }
    if (auto* filled = FilledSprite()) {
        // One atlas serves both sprites, so the centre's sprite name must exist in the atlas of
        // the daub sprite.
        filled->SetAtlas(style.atlas);
        filled->SetSpriteName(style.centerSpriteName);
        filled->MakePixelPerfect();
    }
}

void BingoCardCellUIController::SwitchToDaubState(bool isDaubedByPowerUp) {
    // Only the daub is recorded; numberWasCalled stays as it was, which is how a daub made too
    // early is later found by ShowBadMarkedCells.
    if (cellData) cellData->clickedPosition = true;
    // A daub by a power-up leaves the mark, the filled group and the labels alone; StartPowerupFly
    // is what shows the filled group.
    if (!isDaubedByPowerUp) {
        if (auto* sprite = daubSprite.Get()) {
            sprite->gameObject().SetActive(true);
            sprite->MakePixelPerfect();
        }
        if (auto* group = filledGroup.Get()) group->SetActive(false);
        if (auto* label = defaultNumberLabel.Get()) label->gameObject().SetActive(false);
        if (auto* label = daubNumberLabel.Get()) label->gameObject().SetActive(true);
    }
    if (auto* anchor = powerupAnchor.Get()) anchor->SetActive(false);
}

void BingoCardCellUIController::SwitchToUndaubState() {
    // The called flag is kept, so the cell can be daubed again for the same call.
    if (cellData) cellData->clickedPosition = false;
    if (auto* label = daubNumberLabel.Get()) label->gameObject().SetActive(false);
    if (auto* label = defaultNumberLabel.Get()) label->gameObject().SetActive(true);
    if (auto* sprite = daubSprite.Get()) {
        sprite->MakePixelPerfect();
        sprite->gameObject().SetActive(false);
    }
    if (auto* anchor = powerupAnchor.Get()) anchor->SetActive(true);
}

void BingoCardCellUIController::StartPowerupFly() {
    if (auto* sprite = daubSprite.Get()) sprite->gameObject().SetActive(false);
    if (auto* group = filledGroup.Get()) group->SetActive(true);
}

void BingoCardCellUIController::Reflect(engine::Fields& f) {
    f.Ref("daubSprite", daubSprite);
    f.Ref("defaultNumberLabel", defaultNumberLabel);
    f.Ref("daubNumberLabel", daubNumberLabel);
    f.Ref("powerupAnchor", powerupAnchor);
    f.Ref("filledGroup", filledGroup);
}

// ----- BingoCardUIController -----

void BingoCardUIController::Awake() {
    if (auto* button = bingoButton.Get()) {
        // Hidden until SwitchToPlayState brings it up through ShowBingoButton.
        button->gameObject().SetActive(false);
        engine::EventDelegate::Add(button->onClick, [this] { OnBingoClick(); }, false, this);
    }
    RegisterMessage("OnBingoClick", [this](const std::optional<std::string>&) { OnBingoClick(); });
}

void BingoCardUIController::SetIsLocked(bool value) {
    // The two directions differ: locking means a bad call, while unlocking ends both a bad call
    // and a bingo. SwitchToBingoState therefore unlocks first and sets isBingoState afterwards.
    if (value) {
        isBadCall = true;
    } else {
        isBingoState = false;
        isBadCall = false;
    }
}

void BingoCardUIController::SwitchToPlayState(bool immediate) {
    // The base unlocks the card before the button appears.
    BingoCardView::SwitchToPlayState(immediate);
    ShowBingoButton(Localisation::GetString("BingoGame_BingoCard_BINGObtn_Title"));
}

void BingoCardUIController::ShowBingoButton(const std::string& title) {
    auto* button = bingoButton.Get();
    if (!button) return;
    button->gameObject().SetActive(true);
    if (auto* label = button->gameObject().GetComponentInChildren<engine::UILabel>(true)) label->SetText(title);
}

void BingoCardUIController::SwitchToBadCallState(int lockTime) {
    FireTrigger(FAIL_BINGO_TRIGGER);
    if (auto* overlay = disabledCardOverlay.Get()) overlay->SetActive(true);
    isBingoState = false;
    isBadCall = true;
    // An earlier countdown left running would unlock the card before the new lock time is over.
    if (unlockRoutine) StopCoroutine(unlockRoutine);
    // The countdown runs for every card, overlay or not: a card must never stay locked for the rest of
    // the round.
    unlockRoutine =
        StartCoroutine(UnlockTimer(lockTime, Localisation::GetString("BingoGame_BingoCard_UnlockTimer")));
}

void BingoCardUIController::SetTimerText(int remainingSeconds, const std::string& format) {
    // 75 seconds become 1 and 15, passed to the format in that order.
    const int minutes = remainingSeconds / 60;
    const int seconds = remainingSeconds % 60;
    try {
        unlockTimerText = engine::Format(format, minutes, seconds);
    } catch (const std::exception&) {
        // The format is localised text and may be malformed. An exception leaving here would end
        // UnlockTimer before it unlocks the card, so the plain number of seconds is shown instead.
        unlockTimerText = std::to_string(remainingSeconds);
    }
    if (auto* label = unlockTimerLabel.Get()) label->SetText(unlockTimerText);
}

// The format is taken by value because the coroutine outlives the caller's string. With a lockTime
// of 3 the label shows 3 through the fail animation and one more second, then 2 and 1 for a second
// each. The card thus stays locked for lockTime plus the length of both animations, and a lockTime
// of 0 or 1 still waits one second.
engine::Routine BingoCardUIController::UnlockTimer(int lockTime, std::string format) {
    int remaining = lockTime;
    SetTimerText(remaining, format);
    // The wait lets the animator act on the fail trigger before the length of its state is read.
    co_await engine::EndOfFrame{};
    ShowBadMarkedCells();
    if (float length = CurrentStateLength(); length > 0) co_await engine::WaitForSeconds{length};
    SetTimerText(remaining, format);
    co_await engine::WaitForSeconds{1};
    remaining -= 1;
    while (remaining > 0) {
        SetTimerText(remaining, format);
        co_await engine::WaitForSeconds{1};
        remaining -= 1;
    }
    FireTrigger(DEFAULT_TRIGGER);
    co_await engine::EndOfFrame{};
    if (float length = CurrentStateLength(); length > 0) co_await engine::WaitForSeconds{length};
    HideBadMarkedCells();
    unlockTimerText.clear();
    // The handle is cleared before the card plays on, so that a listener of Unblocked that causes
    // another bad call does not stop this routine while it is still running.
    unlockRoutine = {};
    // The overlay is hidden directly, because the default trigger has already been fired above.
    // Unblocked comes after this, so its listeners find the card unlocked.
    SwitchToPlayState(true);
    OnUnblocked();
}

void BingoCardUIController::ShowBadMarkedCells() {
    badMarksCount = 0;
    for (auto& column : Cells)
        for (auto& ref : column) {
            BingoCardCellUIController* cell = ref.Get();
            if (!cell || !cell->CellData()) continue;
            // Only a cell that is daubed and still uncalled is wrong; the free centre has both
            // flags and is passed over.
            if (!cell->IsDaubed() || cell->NumberWasCalled()) continue;
            // Counted before the template and container are checked, so the count is right even on
            // a card that cannot draw crosses.
            ++badMarksCount;
            engine::GameObject* container = wrongMarksContainer.Get();
            if (!crossTemplate || !container) continue;
            engine::GameObject* cross = engine::Instantiate(crossTemplate, container);
            if (!cross) continue;
            cross->SetActive(true);
            cross->SetLocalScale(engine::Vector3::One());
            const engine::Vector3 at = cell->gameObject().position();
            // The cross takes the cell's place on the screen but the container's depth, which
            // keeps all crosses on one plane.
            cross->SetPosition({at.x, at.y, container->position().z});
            activeCrosses.emplace_back(cross);
        }
}

void BingoCardUIController::HideBadMarkedCells() {
    // The list holds references, so a cross already destroyed with its container reads as null and
    // is skipped.
    for (auto& cross : activeCrosses)
        if (auto* object = cross.Get()) engine::Destroy(object);
    activeCrosses.clear();
    badMarksCount = 0;
}

void BingoCardUIController::Reflect(engine::Fields& f) {
    // The grid, cell template and overlay are listed by the base, so leaving out this call would
    // leave them unbound.
    BingoCardView::Reflect(f);
    f.Ref("unlockTimerLabel", unlockTimerLabel);
    f.Ref("wrongMarksContainer", wrongMarksContainer);
    f.Asset("crossTemplate", crossTemplate);
    f.Ref("bingoButton", bingoButton);
}
