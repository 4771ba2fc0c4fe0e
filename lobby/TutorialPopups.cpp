#include "lobby/TutorialPopups.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "analytics/Analytic.h"
#include "core/AudioManager.h"
#include "core/Logger.h"
#include "engine/animation/Animation.h"
#include "engine/runtime/Format.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/Collider.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISystem.h"
#include "game/GameController.h"
#include "game/PowerUpUIController.h"
#include "lobby/LobbyController.h"
#include "lobby/RoomPopups.h"
#include "lobby/TutorialController.h"
#include "lobby/TutorialSteps.h"
#include "lobby/VerdaneLobby.h"
#include "progression/DailyTaskViews.h"
#include "round_ui/InfoPopups.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/LetsPlayPopupView.h"
#include "round_ui/RoundRewardsPopup.h"
#include "ui/AnimatedComponents.h"
#include "ui/DepthUtility.h"
#include "ui/HudUIController.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"
#include "ui/SettingsPopup.h"
#include "ui/WidgetKitHelper.h"

using engine::Vector2;
using engine::Vector3;

namespace {
// How far the frame reaches past the opening: beyond any screen.
constexpr int kFrameReach = 8000;
}  // namespace

// ----- the widget blocker -----

void TutorialWidgetBlocker::Awake() { cachedPanel = GetComponent<engine::UIPanel>(); }

void TutorialWidgetBlocker::Init(engine::GameObject* parentPopup, engine::GameObject* target, bool blockInput,
                                 Direction direction) {
    popupRoot = parentPopup;
    tutorialTarget = target;
    nonBlocking = !blockInput;
    popupDirection = direction;
    Init();
}

Vector2 TutorialWidgetBlocker::TargetSize() const {
    engine::GameObject* target = tutorialTarget.Get();
    if (!target) return {0, 0};
    auto* widget = target->GetComponent<engine::UIWidget>();
    if (auto* collider = target->GetComponent<engine::BoxCollider>()) {
        if (collider->autoResizeFromWidget && widget)
            return {static_cast<float>(widget->width()), static_cast<float>(widget->height())};
        return {collider->size.x, collider->size.y};
    }
    if (widget) return {static_cast<float>(widget->width()), static_cast<float>(widget->height())};
    return {0, 0};
}

Vector3 TutorialWidgetBlocker::TargetPosition() const {
    engine::GameObject* target = tutorialTarget.Get();
    if (!target) return {0, 0, 0};
    if (auto* collider = target->GetComponent<engine::BoxCollider>()) {
        auto* widget = target->GetComponent<engine::UIWidget>();
        if (collider->autoResizeFromWidget && widget) return widget->worldCenter();
        Vector3 p = target->position();
        Vector3 scale = target->lossyScale();
        return {p.x + collider->center.x * scale.x, p.y + collider->center.y * scale.y, p.z};
    }
    return target->position();
}

void TutorialWidgetBlocker::Init() {
    engine::GameObject* target = tutorialTarget.Get();
    position = target ? target->position() : Vector3{0, 0, 0};
    Vector2 size = TargetSize();
    Vector3 at = TargetPosition();
    if (!nonBlocking)
        if (engine::UIWidget* opening = blockedWidget.Get()) {
            opening->SetDimensions(static_cast<int>(size.x), static_cast<int>(size.y));
            opening->gameObject().SetPosition(at);
            Vector3 local = opening->gameObject().localPosition();
            opening->gameObject().SetLocalPosition({local.x, local.y, 0});
            PlaceFrame();
        }
    engine::GameObject* root = popupRoot.Get();
    if (!root || popupDirection == Direction::None) return;
    Vector3 offset{0, 0, 0};
    switch (popupDirection) {
        case Direction::Left: offset = {-size.x / 2, 0, 0}; break;
        case Direction::Right: offset = {size.x / 2, 0, 0}; break;
        case Direction::Top: offset = {0, size.y / 2, 0}; break;
        case Direction::Bottom: offset = {0, -size.y / 2, 0}; break;
        case Direction::None: break;
    }
    root->SetPosition(at);
    Vector3 local = root->localPosition();
    root->SetLocalPosition({local.x + offset.x, local.y + offset.y, 0});
    root->SetLocalScale({1, 1, 1});
    KeepOnScreen(*root, at);
}

// A target near an edge would push part of the bubble off the screen, where nobody can read it: the
// bubble goes to the target's other side when it does not fit on its own, and is then kept inside.
void TutorialWidgetBlocker::KeepOnScreen(engine::GameObject& bubble, Vector3 target) {
    engine::Bounds bounds = engine::CalculateAbsoluteWidgetBounds(bubble);
    if (bounds.extents.x <= 0 && bounds.extents.y <= 0) return;
    engine::UISystem& ui = engine::UISystem::Get();
    Vector2 screen = ui.ScreenSize();
    if (screen.x <= 0 || screen.y <= 0) return;
    Vector3 a = ui.ScreenToWorld({0, 0}), b = ui.ScreenToWorld({screen.x, screen.y});
    Vector3 lo{std::min(a.x, b.x), std::min(a.y, b.y), 0}, hi{std::max(a.x, b.x), std::max(a.y, b.y), 0};
    Vector3 min = bounds.min(), max = bounds.max();
    float dx = 0, dy = 0;
    bool sideways = popupDirection == Direction::Left || popupDirection == Direction::Right;
    if (sideways && (min.x < lo.x || max.x > hi.x)) dx = 2 * (target.x - bounds.center.x);
    if (!sideways && (min.y < lo.y || max.y > hi.y)) dy = 2 * (target.y - bounds.center.y);
    auto inside = [](float min, float max, float low, float high) {
        if (max - min > high - low) return (low + high) / 2 - (min + max) / 2;
        if (min < low) return low - min;
        if (max > high) return high - max;
        return 0.0f;
    };
    dx += inside(min.x + dx, max.x + dx, lo.x, hi.x);
    dy += inside(min.y + dy, max.y + dy, lo.y, hi.y);
    if (dx == 0 && dy == 0) return;
    Vector3 p = bubble.position();
    bubble.SetPosition({p.x + dx, p.y + dy, p.z});
}

// The frame's four parts close in on the opening from each side.
void TutorialWidgetBlocker::PlaceFrame() {
    engine::UIWidget* opening = blockedWidget.Get();
    if (!opening) return;
    Vector3 c = opening->gameObject().localPosition();
    float w = static_cast<float>(opening->width()), h = static_cast<float>(opening->height());
    const float reach = kFrameReach;
    struct Piece {
        float x, y;
        int width, height;
    };
    const Piece pieces[4] = {
        {c.x - w / 2 - reach / 2, c.y, kFrameReach, static_cast<int>(h) + 2 * kFrameReach},
        {c.x + w / 2 + reach / 2, c.y, kFrameReach, static_cast<int>(h) + 2 * kFrameReach},
        {c.x, c.y + h / 2 + reach / 2, static_cast<int>(w), kFrameReach},
        {c.x, c.y - h / 2 - reach / 2, static_cast<int>(w), kFrameReach},
    };
    for (std::size_t i = 0; i < frame.size() && i < 4; ++i)
        if (engine::UIWidget* part = frame[i].Get()) {
            part->SetDimensions(pieces[i].width, pieces[i].height);
            part->gameObject().SetLocalPosition({pieces[i].x, pieces[i].y, 0});
            if (auto* collider = part->GetComponent<engine::BoxCollider>())
                collider->size = {static_cast<float>(pieces[i].width), static_cast<float>(pieces[i].height), 0};
        }
}

void TutorialWidgetBlocker::Update() {
    engine::GameObject* target = tutorialTarget.Get();
    if (!target) return;
    Vector3 now = target->position();
    float dx = now.x - position.x, dy = now.y - position.y, dz = now.z - position.z;
    if (dx * dx + dy * dy + dz * dz > 0.01f) Init();
}

void TutorialWidgetBlocker::Reflect(engine::Fields& f) {
    f.Ref("blockedWidget", blockedWidget);
    f.Refs("frame", frame);
}

// ----- the popup and its view -----

void TutorialPopupView::Setup(TutorialWidgetBlocker* blocker, const engine::TemplatePtr& characterPrefab,
                              int popupDepth) {
    CharacterPopupView::Setup(characterPrefab);
    widgetBlocker = blocker;
    SetupDepth(popupDepth);
}

void TutorialPopupView::SetupDepth(int depth) {
    if (TutorialWidgetBlocker* blocker = widgetBlocker.Get())
        if (engine::UIPanel* panel = blocker->CachedPanel()) DepthUtility::SetDepth(panel, depth + 1);
    if (engine::UIPanel* cursor = cursorPanel.Get()) DepthUtility::SetDepth(cursor, depth + 2);
}

void TutorialPopupView::SetupTutorial(engine::GameObject* target) {
    if (TutorialWidgetBlocker* blocker = widgetBlocker.Get())
        blocker->Init(alertRootObject.Get(), target, true, pointerDirection);
}

void TutorialPopupView::Reflect(engine::Fields& f) {
    CharacterPopupView::Reflect(f);
    f.Ref("alertRootObject", alertRootObject);
    f.Ref("cursorPanel", cursorPanel);
    f.Enum("pointerDirection", pointerDirection, {"Left", "Right", "Top", "Bottom", "None"});
}

void TutorialSettingsPopupView::SetupTutorial(engine::GameObject* target) {
    TutorialPopupView::SetupTutorial(target);
    highlighted = target;
    if (target) highlightedAt = target->position();
    if (AnimatedSizeVerdanePanel* highlight = animatedSize.Get()) highlight->Initialize(target);
}

void TutorialSettingsPopupView::LateUpdate() {
    TutorialPopupView::LateUpdate();
    engine::GameObject* target = highlighted.Get();
    AnimatedSizeVerdanePanel* highlight = animatedSize.Get();
    if (!target || !highlight) return;
    engine::Vector3 now = target->position();
    float dx = now.x - highlightedAt.x, dy = now.y - highlightedAt.y, dz = now.z - highlightedAt.z;
    if (dx * dx + dy * dy + dz * dz <= 0.01f) return;
    highlightedAt = now;
    highlight->Initialize(target);
}

void TutorialSettingsPopupView::Reflect(engine::Fields& f) {
    TutorialPopupView::Reflect(f);
    f.Ref("animatedSize", animatedSize);
}

TutorialPopupView* TutorialPopup::View() { return dynamic_cast<TutorialPopupView*>(PopupView()); }

int TutorialPopup::SetDepth(int depth) {
    popupDepth = AnimatedPopupController::SetDepth(depth);
    if (TutorialPopupView* view = View()) view->SetupDepth(popupDepth);
    return popupDepth + 3;
}

void TutorialPopup::Setup(TutorialWidgetBlocker* blocker, const engine::TemplatePtr& characterPrefab) {
    if (blocker) {
        engine::GameObject& object = blocker->gameObject();
        Vector3 local = object.localPosition();
        object.SetParent(&gameObject());
        object.SetLocalPosition(local);
        object.SetLocalScale({1, 1, 1});
    }
    if (TutorialPopupView* view = View()) view->Setup(blocker, characterPrefab, popupDepth);
}

void TutorialPopup::Show() {
    if (PopupsManager* popups = PopupsManager::Instance())
        if (MessagePopupController* error = popups->FindErrorMessage()) popups->HidePopup(error, true);
    AnimatedPopupController::Show();
}

void TutorialPopup::SetupTarget(engine::GameObject* targetObject) {
    target = targetObject;
    if (TutorialPopupView* view = View()) view->SetupTutorial(targetObject);
}

void TutorialPopup::Complete() {
    if (TutorialController* tutorial = TutorialController::Instance()) tutorial->CompleteCurrent();
}

// ----- step 1: the first portal -----

void TutorialPortalPopup::InitStage() {
    lobby = LobbyController::Instance();
    LobbyController* current = lobby.Get();
    if (!current) return;
    portalsRecreated = current->PortalsRecreated.Add([this] { SetupPortal(); });
    // The daily tasks would open under the tutorial: their icon's click is detached for this lobby.
    if (auto* icon = current->gameObject().root().GetComponentInChildren<DailyTaskIconController>(true))
        icon->Disable();
    SetupPortal();
}

void TutorialPortalPopup::SetupPortal() {
    try {
        LobbyController* current = lobby.Get();
        if (!current) return;
        current->ScrollToFirstPortal();
        SimplePortal* first = current->FirstPortal();
        if (!first) return;
        portal = first;
        engine::UIButton* button = first->PlayButton();
        if (button)
            if (auto* drag = button->GetComponent<engine::UIDragScrollView>()) drag->SetEnabled(false);
        portalClick = first->Click.Add([this](SimplePortal&, bool) {
            portalClick.Reset();
            portalsRecreated.Reset();
            Complete();
        });
        SetupTarget(button ? &button->gameObject() : &first->gameObject());
    } catch (const std::exception& e) {
        Logger::LogError(engine::Format("TutorialPortalPopup error {0}", std::string(e.what())),
                         LoggerGroups::UNGROUPED);
        Analytic::SendError("error_tutorial_portal", std::current_exception());
    }
}

void TutorialPortalPopup::OnDestroy() {
    portalClick.Reset();
    portalsRecreated.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- step 2: Play in the room-info popup -----

void TutorialPortalPlayPopup::InitStage() {
    PopupsManager* popups = PopupsManager::Instance();
    auto* info = popups ? popups->FindPopup<PortalInfoPopupController>() : nullptr;
    if (!info) return;
    auto* view = dynamic_cast<PortalInfoPopupView*>(info->PopupView());
    if (!view) return;
    playClicked = info->PlayClicked.Add([this](int) {
        playClicked.Reset();
        Complete();
    });
    if (engine::UIButton* play = view->PlayUIButton()) SetupTarget(&play->gameObject());
}

void TutorialPortalPlayPopup::OnDestroy() {
    playClicked.Reset();
    AnimatedPopupController::OnDestroy();
}

namespace {
// A slow beat of the button the player should press.
engine::UITweener* Pulse(engine::GameObject& object) {
    engine::Vector3 scale = object.localScale();
    auto* tween = engine::TweenScale::Begin(&object, 1.0f, {scale.x * 1.1f, scale.y * 1.1f, scale.z});
    tween->from = scale;
    tween->style = engine::UITweener::Style::PingPong;
    tween->ignoreTimeScale = true;
    return tween;
}

}  // namespace

// ----- step 3: the round setup -----

void TutorialLetsPlayPopup::InitStage() {
    PopupsManager* popups = PopupsManager::Instance();
    auto* setup = popups ? popups->FindPopup<LetsPlayPopupController>() : nullptr;
    if (!setup) return;
    LetsPlayPopupView* setupView = setup->View();
    if (!setupView) return;
    letsPlayPopupController = setup;
    letsPlayPopupView = setupView;
    // A room with a special pattern asks for the mode first, and the blocker would leave nothing to
    // tap: the tutorial's round plays the standard lines.
    if (engine::GameObject* first = setupView->FistPlayButton(); first && !first->activeInHierarchy())
        setup->SelectMode(PatternsMode::Standard);
    // The purchase goes straight to the round; set now as well, so it holds whichever of the popup's
    // own handler and this one runs first.
    setup->SkipPowerups = true;
    cardsSelected = setupView->CardsSelected.Add([this](std::int32_t, const Price&) {
        cardsSelected.Reset();
        if (LetsPlayPopupController* controller = letsPlayPopupController.Get()) controller->SkipPowerups = true;
        Complete();
    });
    SetupTarget(setupView->FistPlayButton());
}

void TutorialLetsPlayPopup::OnDestroy() {
    cardsSelected.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- step 4: the winning lines -----

void TutorialCombinationsPopup::InitStage() {
    PopupsManager* popups = PopupsManager::Instance();
    auto* lines = popups ? popups->FindPopup<CombinationsPopupController>() : nullptr;
    auto* linesView = lines ? dynamic_cast<CombinationsPopupView*>(lines->PopupView()) : nullptr;
    if (!linesView) return;
    combinationsPopup = linesView;
    engine::UIButton* ok = linesView->OKUIButton();
    if (!ok) return;
    Pulse(ok->gameObject());
    okClicked = linesView->OkClicked.Add([this] {
        okClicked.Reset();
        Complete();
    });
    SetupTarget(&ok->gameObject());
}

void TutorialCombinationsPopup::OnDestroy() {
    okClicked.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- steps 5 to 7: the called number's cell -----

void TutorialNumber1Popup::InitStage() {
    auto* number = dynamic_cast<TutorialNumber1Step*>(step);
    GameController* game = TutorialSteps::ClassicGameController();
    if (!number || !game) return;
    std::vector<BingoCardCellUIController*> cells;
    for (auto& ref : game->ActiveUserBingoCards) {
        BingoCardCellUIController* cell = nullptr;
        if (BingoCardUIController* card = ref.Get(); card && card->TryGetCellByNumber(number->CurrentNumber, cell))
            cells.push_back(cell);
    }
    // On more than one card no single cell can be pointed at.
    if (cells.size() != 1) return;
    engine::Ref<GameController> round(game);
    cellClicked = cells.front()->Clicked().Add([this, round](ICellView&) {
        cellClicked.Reset();
        if (GameController* g = round.Get()) g->PausedBingoBalls = false;
        Complete();
    });
    game->PausedBingoBalls = true;
    SetupTarget(&cells.front()->gameObject());
}

void TutorialNumber1Popup::OnDestroy() {
    cellClicked.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- step 8: the power-up -----

void TutorialPowerUpPopup::InitStage() {
    GameController* round = TutorialSteps::ClassicGameController();
    if (!round) return;
    game = round;
    PowerUpUIControllerBase* button = round->PowerUpsView.Get();
    if (!button) return;
    // Three daubs charge no button: the tutorial's one power-up is ready at once.
    button->SetLeftStepsForActivatePowerUp(0);
    engine::Ref<PowerUpUIControllerBase> view(button);
    buttonClicked = button->ButtonClicked.Add([this, view] {
        // A press while the button still fills up used nothing: the step waits for the next.
        PowerUpUIControllerBase* b = view.Get();
        if (b && b->CurrentState() != PowerUpUIControllerBase::State::FreezeCoolDown) return;
        buttonClicked.Reset();
        Complete();
    });
    calculatedCells = round->CalculatedCellsForPowerUp.Add(
        [this](const PowerUpDataPtr& powerUp, std::vector<BingoCardCellUIController*>& cells) {
            calculatedCells.Reset();
            for (BingoCardCellUIController* cell : cells)
                if (cell && cell->CellData()) cell->CellData()->powerup = nullptr;
            cells.clear();
            GameController* g = game.Get();
            if (!g) return;
            std::size_t count = std::min<std::size_t>(g->SelectedAmountOfCards, g->Cards.size());
            for (std::size_t c = 0; c < count; ++c) {
                BingoCardUIController* card = g->Cards[c].Get();
                const CardData* data = card ? card->CardData().get() : nullptr;
                if (!data) continue;
                for (std::size_t i = 0; i < static_cast<std::size_t>(CardData::SIZE); ++i) {
                    const CellData& cellData = data->Cells[i][i];
                    if (cellData.number == 0 || cellData.clickedPosition) continue;
                    BingoCardCellUIController* cell = nullptr;
                    if (!card->TryGetCellByNumber(cellData.number, cell) || !cell->CellData()) continue;
                    cell->CellData()->powerup = powerUp;
                    cells.push_back(cell);
                    return;
                }
            }
        });
    SetupTarget(button->Button());
}

void TutorialPowerUpPopup::OnDestroy() {
    buttonClicked.Reset();
    calculatedCells.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- step 9: the bingo claim -----

void TutorialBingoPopup::InitStage() {
    GameController* game = TutorialSteps::ClassicGameController();
    if (!game || game->ActiveUserBingoCards.empty()) return;
    BingoCardUIController* card = game->ActiveUserBingoCards.front().Get();
    engine::UIButton* button = card ? card->bingoButton.Get() : nullptr;
    if (!button) return;
    bingoButton = button;
    // Ahead of the card's own claim, which then runs as usual.
    handler = engine::EventDelegate::Insert(button->onClick, [this] {
        if (engine::UIButton* b = bingoButton.Get()) engine::EventDelegate::Remove(b->onClick, handler);
        handler = 0;
        if (engine::UITweener* tween = pulse.Get()) tween->SetEnabled(false);
        if (engine::Animator* animator = cardAnimator.Get()) animator->SetEnabled(true);
        Complete();
    });
    if (auto* animator = card->gameObject().GetComponentInChildren<engine::Animator>(true)) {
        cardAnimator = animator;
        animator->SetEnabled(false);
    }
    pulse = Pulse(button->gameObject());
    SetupTarget(&button->gameObject());
}

void TutorialBingoPopup::OnDestroy() {
    if (engine::UIButton* b = bingoButton.Get(); b && handler) engine::EventDelegate::Remove(b->onClick, handler);
    handler = 0;
    AnimatedPopupController::OnDestroy();
}

// ----- step 10: the round rewards -----

void TutorialWinPopup::InitStage() {
    PopupsManager* popups = PopupsManager::Instance();
    auto* rewards = popups ? popups->FindPopup<RoundRewardsPopupController>() : nullptr;
    RoundRewardsPopupView* rewardsView = rewards ? rewards->View() : nullptr;
    if (!rewardsView) return;
    hidden = rewards->Hidden.Add([this](PopupController&, const EventArgs&) {
        hidden.Reset();
        Complete();
    });
    if (engine::UIButton* close = rewardsView->CloseButton()) SetupTarget(&close->gameObject());
}

void TutorialWinPopup::OnDestroy() {
    hidden.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- step 11: the menu -----

void TutorialMenuPopup::InitStage() {
    AudioManager::StopSound(LetsPlayPopupController::LETS_PLAY_SOUND_KEY);
    AudioManager::StopSound(LetsPlayPopupController::BOOSTERS_BUY_SOUND_KEY);
    HudUIController* hud = HudUIController::Instance();
    engine::UIButton* menu = hud ? hud->MenuButton() : nullptr;
    if (!menu) return;
    menuButton = menu;
    // The round setup's dim lies over the top bar; the blocker lets only the menu through anyway.
    if (PopupsManager* popups = PopupsManager::Instance())
        if (auto* setup = popups->FindPopup<LetsPlayPopupController>())
            WidgetKitHelper::SetCollidersState(&setup->gameObject(), false);
    handler = engine::EventDelegate::Add(menu->onClick, [this] {
        if (engine::UIButton* b = menuButton.Get()) engine::EventDelegate::Remove(b->onClick, handler);
        handler = 0;
        menuButton = {};
        Complete();
    });
    SetupTarget(&menu->gameObject());
}

void TutorialMenuPopup::OnDestroy() {
    if (engine::UIButton* b = menuButton.Get(); b && handler) engine::EventDelegate::Remove(b->onClick, handler);
    handler = 0;
    AnimatedPopupController::OnDestroy();
}

// ----- step 12: back to the lobby -----

void TutorialSettingsPopup::InitStage() {
    auto* settingsStep = dynamic_cast<TutorialSettingsStep*>(step);
    SettingsPopupController* settings = settingsStep ? settingsStep->Settings() : nullptr;
    auto* settingsView = settings ? dynamic_cast<SettingsPopupViewBase*>(settings->PopupView()) : nullptr;
    if (!settingsView) return;
    view = settingsView;
    viewComponent = settingsView;
    returnToLobby = settingsView->ReturnToLobby.Add([this] {
        returnToLobby.Reset();
        Complete();
    });
    Setup(settingsView->ReturnToLobbyButton());
}

void TutorialSettingsPopup::Setup(engine::GameObject* lobbyButton) {
    if (!lobbyButton) return;
    if (auto* drag = lobbyButton->GetComponent<engine::UIDragScrollView>()) drag->SetEnabled(false);
    SetupTarget(lobbyButton);
}

void TutorialSettingsPopup::OnDestroy() {
    returnToLobby.Reset();
    AnimatedPopupController::OnDestroy();
}

// ----- step 13: the second skin's slots strip -----

void TutorialSlotsPopup::InitStage() {
    if (::PopupView* view = PopupView())
        if (engine::UIButton* close = view->CloseButton()) SetupTarget(&close->gameObject());
    auto* lobby = dynamic_cast<VerdaneLobbyController*>(LobbyController::Instance());
    VerdaneLobbySlotScrollController* scroll = lobby ? lobby->SlotsScroll() : nullptr;
    if (!scroll) {
        Logger::LogError("The tutorial's slots step needs the second skin's lobby with its slots strip",
                         LoggerGroups::UNGROUPED);
        return;
    }
    engine::GameObject& object = scroll->gameObject();
    previousLayer = object.layer();
    slotsScrollGameObject = &object;
    object.SetLayerRecursively(engine::Layers::NameToLayer(LAYER_OVERRIDE));
    WidgetKitHelper::SetCollidersState(&object, false);
}

void TutorialSlotsPopup::RestoreSlotsScroll() {
    engine::GameObject* object = slotsScrollGameObject.Get();
    slotsScrollGameObject = {};
    if (!object) return;
    object->SetLayerRecursively(previousLayer);
    WidgetKitHelper::SetCollidersState(object, true);
}

void TutorialSlotsPopup::PopupView_CloseClicked() {
    RestoreSlotsScroll();
    Complete();
}

// Gone another way (all popups hidden), the popup still gives the lobby its strip back.
void TutorialSlotsPopup::OnDestroy() {
    RestoreSlotsScroll();
    AnimatedPopupController::OnDestroy();
}

// ----- the standard patterns -----

void TutorialStandardPatternsController::InitStage() {
    PopupsManager* popups = PopupsManager::Instance();
    auto* setup = popups ? popups->FindPopup<LetsPlayPopupController>() : nullptr;
    LetsPlayPopupView* setupView = setup ? setup->View() : nullptr;
    if (!setupView) return;
    letsPlayPopup = setupView;
    standardPatternsClicked = setupView->StandardPatternsClicked.Add([this] {
        standardPatternsClicked.Reset();
        Complete();
    });
    SetupTarget(setupView->StandardPatternsButton());
}

void TutorialStandardPatternsController::OnDestroy() {
    standardPatternsClicked.Reset();
    AnimatedPopupController::OnDestroy();
}

void RegisterTutorialPopupComponents() {
    using R = engine::ComponentRegistry;
    R::Register<TutorialWidgetBlocker>("TutorialWidgetBlocker");
    R::Register<TutorialPopupView>("TutorialPopupView");
    R::Register<TutorialSettingsPopupView>("TutorialSettingsPopupView");
    R::Register<TutorialPopup>("TutorialPopup");
    R::Register<TutorialPortalPopup>("TutorialPortalPopup");
    R::Register<TutorialPortalPlayPopup>("TutorialPortalPlayPopup");
    R::Register<TutorialLetsPlayPopup>("TutorialLetsPlayPopup");
    R::Register<TutorialCombinationsPopup>("TutorialCombinationsPopup");
    R::Register<TutorialNumber1Popup>("TutorialNumber1Popup");
    R::Register<TutorialPowerUpPopup>("TutorialPowerUpPopup");
    R::Register<TutorialBingoPopup>("TutorialBingoPopup");
    R::Register<TutorialWinPopup>("TutorialWinPopup");
    R::Register<TutorialMenuPopup>("TutorialMenuPopup");
    R::Register<TutorialSettingsPopup>("TutorialSettingsPopup");
    R::Register<TutorialStandardPatternsController>("TutorialStandardPatternsController");
    R::Register<TutorialSlotsPopup>("TutorialSlotsPopup");
}
