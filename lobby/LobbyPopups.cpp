/*
 * Fills the lobby's popups with text, raises their button clicks as events and turns those into a
 * result, a hidden popup or an opened update page. A controller that needs its view casts
 * PopupView() to the expected type, so a view of another type leaves that step undone without an
 * error. Views with a button of their own bind it in Start; the controllers subscribe to the
 * resulting events and keep the subscriptions as fields.
 */
#include "lobby/LobbyPopups.h"

#include "core/Logger.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlow.h"
#include "engine/Application.h"
#include "engine/runtime/Format.h"
#include "engine/runtime/TextLimits.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "player/Player.h"

namespace {
// A room without a title goes by its name; a null game gives an empty string, so the sentence
// built around it simply has a gap.
std::string TitleOf(const std::shared_ptr<Game>& game) {
    if (!game) return {};
    return game->Title.empty() ? game->Name : game->Title;
}
}  // namespace

// ----- unlocking with keys -----

void UnlockRoomWithKeysPopupController::Setup(const std::shared_ptr<Game>& game, Player* player,
                                              std::int32_t keysCountToUnlock) {
    // Without a player the popup shows 0 keys. The two counts are only shown here, not compared.
    std::int64_t keys = player ? player->Keys() : 0;
    MessagePopupController::Setup(engine::Format("Keys Available: {0}x", keys),
                                  engine::Format("Unlock with {0}x", keysCountToUnlock),
                                  "Would you like to unlock " + TitleOf(game) + "?");
}

void UnlockSuccessfulPopupController::Initialize(const std::shared_ptr<Game>& game) {
    if (auto* view = dynamic_cast<UnlockSuccessfulPopupView*>(PopupView()))
        if (engine::UILabel* label = view->messageLabel.Get()) label->SetText("You've unlocked " + TitleOf(game));
    // A duration of zero or below becomes 2 seconds, set before the base call that receives it.
    if (duration <= 0) duration = 2;
    AutoHidedMessagePopupController::Initialize(duration);
}

void UnlockSuccessfulPopupController::Reflect(engine::Fields& f) { AutoHidedMessagePopupController::Reflect(f); }

void UnlockSuccessfulPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("messageLabel", messageLabel);
}

// ----- the required update -----

void UpdatePopupView::Setup(std::int32_t coinsReward) {
    engine::UILabel* label = messageLabel.Get();
    if (!label) return;
    // SetText below overwrites the placeholder, so the first non-empty text is kept as the
    // template: with "Get {0}", Setup(50) shows "Get 50" and a later Setup(80) still finds the
    // placeholder and shows "Get 80".
    if (messageTemplate.empty()) messageTemplate = label->text();
    try {
        // Format runs before SetText, so when it throws the label keeps the text it had.
        label->SetText(engine::Format(messageTemplate, coinsReward));
    } catch (const std::exception& e) {
        Logger::LogError(std::string("The update message is not a format: ") + e.what(), LoggerGroups::UNGROUPED);
    }
}

void UpdatePopupView::Start() {
    PopupView::Start();
    if (engine::UIButton* b = updateButton.Get())
        engine::EventDelegate::Add(b->onClick, [this] { UpdateButtonClicked.Invoke(); });
}

void UpdatePopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("updateButton", updateButton);
    f.Ref("messageLabel", messageLabel);
}

void UpdatePopupController::Setup(std::int32_t coinsReward) {
    if (auto* view = dynamic_cast<UpdatePopupView*>(PopupView())) view->Setup(coinsReward);
}

void UpdatePopupController::Start() {
    AnimatedPopupController::Start();
    // This handler does not hide the popup, and it drops the bool that OpenUpdatePage returns.
    if (auto* view = dynamic_cast<UpdatePopupView*>(PopupView()))
        updateClicked = view->UpdateButtonClicked.Add([] { OpenUpdatePage(); });
}

bool UpdatePopupController::OpenUpdatePage() {
    BingoResourcesManager* tags = BingoResourcesManager::Instance();
    if (!tags || !tags->Provider()) return false;
    std::string url;
    if (!tags->TryGetObjectByTag("android_update_" + Configuration::Instance().bundleIdentifier, url) || url.empty())
        return false;
    bool https = url.rfind("https://", 0) == 0;
    bool store = url.rfind("market://", 0) == 0;
    if (!https && !store) {
        Logger::LogError("The update address is neither https nor the store's: " + engine::Excerpt(url),
                         LoggerGroups::UNGROUPED);
        return false;
    }
    engine::Application::OpenURL(url);
    return true;
}

// ----- the tutorial's start and end -----

void TutorialStartPopupView::Start() {
    CharacterPopupView::Start();
    if (engine::UIButton* b = okButton.Get()) engine::EventDelegate::Add(b->onClick, [this] { OkClick.Invoke(); });
}

void TutorialStartPopupView::Reflect(engine::Fields& f) {
    CharacterPopupView::Reflect(f);
    f.Ref("okButton", okButton);
}

void TutorialStartPopupController::Setup(const engine::TemplatePtr& characterPrefab) {
    if (auto* view = dynamic_cast<TutorialStartPopupView*>(PopupView())) view->Setup(characterPrefab);
}

void TutorialStartPopupController::Start() {
    // The base start would close on the close button itself; here the close declines.
    if (::PopupView* view = PopupView()) {
        // Both ways out go through Close, and Result() tells them apart: false for the close
        // button, true for OK.
        closeClickedSubscription = view->CloseClicked.Add([this] { Close(false); });
        if (auto* start = dynamic_cast<TutorialStartPopupView*>(view))
            okClick = start->OkClick.Add([this] { Close(true); });
    }
}

void TutorialStartPopupController::Close(bool value) {
    // The result is stored before hiding so that code reacting to the hide reads the final answer,
    // and both subscriptions are dropped first so that a further click cannot change it.
    result = value;
    closeClickedSubscription.Reset();
    okClick.Reset();
    HideInternal(true);
}

void TutorialCompletePopup::Setup(const engine::TemplatePtr& characterPrefab) {
    auto* view = dynamic_cast<TutorialCompletePopupView*>(PopupView());
    if (!view) return;
    view->Setup(characterPrefab);
    closeClickedSubscription = view->CloseClicked.Add([this] { HideInternal(true); });
}

void RegisterLobbyPopupComponents() {
    using R = engine::ComponentRegistry;
    // The strings are separate from the C++ names, so renaming a class leaves its registered name
    // as it was.
    R::Register<UnlockRoomWithKeysPopupController>("UnlockRoomWithKeysPopupController");
    R::Register<UnlockRoomWithKeysPopupView>("UnlockRoomWithKeysPopupView");
    R::Register<UnlockSuccessfulPopupController>("UnlockSuccessfulPopupController");
    R::Register<UnlockSuccessfulPopupView>("UnlockSuccessfulPopupView");
    R::Register<UpdatePopupController>("UpdatePopupController");
    R::Register<UpdatePopupView>("UpdatePopupView");
    R::Register<TutorialStartPopupController>("TutorialStartPopupController");
    R::Register<TutorialStartPopupView>("TutorialStartPopupView");
    R::Register<TutorialCompletePopup>("TutorialCompletePopup");
    R::Register<TutorialCompletePopupView>("TutorialCompletePopupView");
}
