#include "lobby/TutorialPopups.h"

#include <cmath>
#include <exception>

#include "analytics/Analytic.h"
#include "core/Logger.h"
#include "engine/runtime/Format.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/Collider.h"
#include "engine/ui/UIScrollView.h"
#include "lobby/LobbyController.h"
#include "lobby/RoomPopups.h"
#include "lobby/TutorialController.h"
#include "ui/DepthUtility.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"

using engine::Vector2;
using engine::Vector3;

namespace {
// How far the frame reaches past the opening: beyond any screen.
constexpr int kFrameReach = 8000;
}  // namespace

// ----- the widget blocker -----

void TutorialWidgetBlocker::Awake() { cachedPanel = GetComponent<engine::UIPanel>(); }

void TutorialWidgetBlocker::Init(engine::GameObject* parentPopup, engine::GameObject* target, bool blockInput,
                                 PopupDirection direction) {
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
    if (!root || popupDirection == PopupDirection::None) return;
    Vector3 offset{0, 0, 0};
    switch (popupDirection) {
        case PopupDirection::Left: offset = {-size.x / 2, 0, 0}; break;
        case PopupDirection::Right: offset = {size.x / 2, 0, 0}; break;
        case PopupDirection::Top: offset = {0, size.y / 2, 0}; break;
        case PopupDirection::Bottom: offset = {0, -size.y / 2, 0}; break;
        case PopupDirection::None: break;
    }
    root->SetPosition(at);
    Vector3 local = root->localPosition();
    root->SetLocalPosition({local.x + offset.x, local.y + offset.y, 0});
    root->SetLocalScale({1, 1, 1});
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
    f.Enum("pointerDirection", pointerDirection, {"None", "Left", "Right", "Top", "Bottom"});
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
    // The daily-tasks icon arrives with the daily tasks; nothing else in the lobby opens by itself.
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

void RegisterTutorialPopupComponents() {
    using R = engine::ComponentRegistry;
    R::Register<TutorialWidgetBlocker>("TutorialWidgetBlocker");
    R::Register<TutorialPopupView>("TutorialPopupView");
    R::Register<TutorialPopup>("TutorialPopup");
    R::Register<TutorialPortalPopup>("TutorialPortalPopup");
    R::Register<TutorialPortalPlayPopup>("TutorialPortalPlayPopup");
}
