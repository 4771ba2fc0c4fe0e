/*
 * Makes, stacks, shows and hides the popups. A typical opener turns a key into a path, gets a
 * popup of its kind for that path, sets it up and hands it to ShowPopup, which shows it at once,
 * after the loading overlay, or when its turn in the queue comes. The stack holds the popups in
 * draw order, with lastPopupDepth as the depth where the next one begins. A popup's Hidden event
 * comes back here and, for a queued popup, brings up the next in line. Openers return null when
 * the path or the popup cannot be had.
 */
#include "ui/PopupsManager.h"

#include <algorithm>

#include "analytics/Analytic.h"
#include "core/ApplicationManager.h"
#include "core/AudioManager.h"
#include "core/GameContext.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/PrivacyPolicyManager.h"
#include "core/ScenesManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/GameFlow.h"
#include "core/config/RewardUtility.h"
#include "engine/Time.h"
#include "engine/ui/Camera.h"
#include "player/Player.h"
#include "ui/CameraController.h"
#include "ui/ConfirmGameExitPopupController.h"
#include "ui/ConsentPopups.h"
#include "ui/GameCharacterProvider.h"
#include "ui/GameSpeedPopup.h"
#include "ui/MessagePopupControllers.h"
#include "ui/ProfileSettingsAvatarPopup.h"
#include "ui/SelectCountryPopup.h"
#include "ui/SupportPopups.h"

PopupsManager::PopupsManager()
    : hiddenLayer(engine::Layers::NameToLayer(HIDDEN_LAYER_NAME)),
      loadingScreenLayer(engine::Layers::NameToLayer(LOADING_SCREEN_LAYER_NAME)) {}

void PopupsManager::UniqueAwake() {
    popupsStack.clear();
    waitingPopups.clear();
    cameras.clear();
    lastPopupDepth = startPopupDepth;
    linkNotOpened = engine::World::Current().LinkNotOpened.Add(
        [this](const std::string& url) { ShowLinkNotOpenedPopup(url); });
}

// A reference set on this manager goes before the global instance. The choice is made on every
// call, so an instance that appears later is picked up. Audio, Application and PrivacyPolicy
// follow the same rule.
ScenesManager* PopupsManager::Scenes() const {
    return scenesManager ? scenesManager.Get() : ScenesManager::Instance();
}

AudioManager* PopupsManager::Audio() const {
    return audioManager ? audioManager.Get() : AudioManager::Instance();
}

ApplicationManager* PopupsManager::Application() const {
    return applicationManager ? applicationManager.Get() : ApplicationManager::Instance();
}

PrivacyPolicyManager* PopupsManager::PrivacyPolicy() const {
    return privacyPolicyManager ? privacyPolicyManager.Get() : PrivacyPolicyManager::Instance();
}

void PopupsManager::CreatePathProvider() {
    // This replaces the whole provider, so CurrentMode is back at Classic afterwards and has to be
    // set again for the VIP track.
    pathProvider = PopupPathProvider::FromResources();
}

PopupPathProvider& PopupsManager::PathProvider() {
    // Asked for before Initialize: the table is read then.
    if (!pathProvider) CreatePathProvider();
    return *pathProvider;
}

// ----- settings -----

engine::GameObject* PopupsManager::PopupsParent() {
    if (!popupsParent) {
        // Under the manager's own object, so the popups outlive scene changes with it.
        engine::GameObject* parent = engine::GameObject::Create("Popups", &gameObject());
        parent->SetLayer(engine::Layers::UI);
        popupsParent = parent;
    }
    return popupsParent.Get();
}

void PopupsManager::SetStartPopupDepth(int depth) {
    startPopupDepth = depth;
    // Popups that are open keep their depths. While there are some, the new start depth is only
    // stored, and it takes effect when the stack next runs empty.
    if (!HasPopup()) lastPopupDepth = depth;
}

engine::Camera* PopupsManager::CameraComponent() const {
    return cameraComponent.Get();
}

void PopupsManager::SetCameraComponent(engine::Camera* camera) {
    cameraComponent = camera;
}

XPMode PopupsManager::CurrentMode() {
    return PathProvider().CurrentMode;
}

void PopupsManager::SetCurrentMode(XPMode mode) {
    PathProvider().CurrentMode = mode;
}

std::optional<std::string> PopupsManager::GetPath(std::string_view popupName) {
    return PathProvider().GetPath(popupName);
}

bool PopupsManager::IsOpen(std::string_view popupName) {
    // The paths of both tracks are compared, so a popup opened before the track changed, or from
    // any of several random templates, is still found.
    const std::vector<std::string> paths = PathProvider().AllPaths(popupName);
    if (paths.empty()) return false;
    for (auto& ref : popupsStack)
        if (PopupController* popup = ref.Get(); popup && !popup->IsDestroyed())
            if (std::find(paths.begin(), paths.end(), popup->Path) != paths.end()) return true;
    return false;
}

bool PopupsManager::HasPopup() const {
    return std::any_of(popupsStack.begin(), popupsStack.end(), [](auto& p) { return p.IsAlive(); });
}

std::vector<PopupController*> PopupsManager::Popups() const {
    std::vector<PopupController*> open;
    // The result runs from the bottom of the stack to the top and leaves out entries whose popup
    // is gone.
    for (auto& ref : popupsStack)
        if (ref.IsAlive()) open.push_back(ref.Get());
    return open;
}

// ----- making and finding -----

PopupController* PopupsManager::MakePopup(const engine::TemplatePtr& source, const std::string& path,
                                          const Finder& find) {
    if (!source) {
        Logger::LogError("The template of the popup \"" + path + "\" is missing",
                         LoggerGroups::POPUPS_MANAGER);
        return nullptr;
    }
    engine::GameObject* made = engine::Instantiate(source, PopupsParent(), engine::Placement::Reset);
    if (!made) return nullptr;
    made->SetLayer(source->layer());
    made->SetActive(true);
    PopupController* controller = find(*made);
    if (!controller) {
        Logger::LogError("The template of the popup \"" + path + "\" has no controller of the kind asked for",
                         LoggerGroups::POPUPS_MANAGER);
        // Removed at once rather than at the end of the frame, so no object without a usable
        // controller stays under the parent.
        engine::DestroyImmediate(made);
        return nullptr;
    }
    controller->Path = path;
    controller->Layer = source->layer();
    // The popup joins the stack when it is made, not when it is shown, so FindOnStack can find it
    // while it is being set up or is waiting.
    popupsStack.emplace_back(controller);
    // SetDepth returns the first depth past this popup. If it is laid out from 10 and gives back
    // 14, the next popup starts at 14 and is drawn above it.
    lastPopupDepth = controller->SetDepth(lastPopupDepth);
    return controller;
}

PopupController* PopupsManager::FindOnStack(const std::string* path,
                                            const std::function<bool(PopupController&)>& isKind) const {
    for (auto& ref : popupsStack) {
        PopupController* popup = ref.Get();
        if (!popup || popup->IsDestroyed()) continue;
        // A null path accepts a popup from any template. The search goes from the bottom up, so of
        // two matching popups the older one is returned.
        if (path && popup->Path != *path) continue;
        if (isKind(*popup)) return popup;
    }
    return nullptr;
}

// Goes from the newest entry down and takes the first living one, so a dead entry on top does not
// hide the open popup beneath it.
PopupController* PopupsManager::GetCurrentPopup() const {
    for (auto it = popupsStack.rbegin(); it != popupsStack.rend(); ++it)
        if (it->IsAlive()) return it->Get();
    return nullptr;
}

MessagePopupController* PopupsManager::FindErrorMessage() {
    auto path = GetPath(Popup::ERROR);
    return path ? FindPopup<MessagePopupController>(*path) : nullptr;
}

// ----- showing -----

bool PopupsManager::OverlayIsShowing() const {
    LoadingScreen* overlay = loadingScreen.Get();
    if (!overlay) overlay = LoadingScreen::Instance();
    return overlay && !overlay->IsDestroyed() && overlay->IsShowing();
}

void PopupsManager::ShowPopup(PopupController* popup, PopupMode popupMode) {
    if (!popup) return;
    // A queued popup leaves here without the handler attached below; ShowWaitingPopup gives it the
    // queue's own handler when its turn comes.
    if (popupMode == PopupMode::WaitingInQueue) {
        AddPopupToWaitingQueue(popup);
        return;
    }
    // A token of 0 means not attached yet. Without this test, a popup passed in twice would have
    // its hiding handled twice.
    if (popup->managerHiddenToken == 0) {
        engine::Ref<PopupsManager> self(this);
        popup->managerHiddenToken = popup->Hidden.AddToken([self](PopupController& sender, const EventArgs&) {
            if (PopupsManager* manager = self.Get()) manager->Popup_Hidden(sender);
        });
    }
    ShowNowOrAfterOverlay(popup);
}

void PopupsManager::ShowNowOrAfterOverlay(PopupController* popup) {
    // A popup whose template lies on the loading screen's layer belongs to the overlay itself and
    // must not wait for it to go.
    if (!OverlayIsShowing() || popup->Layer == loadingScreenLayer) {
        ShowNow(popup);
        return;
    }
    LoadingScreen* overlay = loadingScreen.Get();
    if (!overlay) overlay = LoadingScreen::Instance();
    engine::Ref<LoadingScreen> overlayRef(overlay);
    engine::Ref<PopupsManager> self(this);
    // The overlay, the manager and the popup may each be gone by the time the event comes, so the
    // handler holds references and checks them.
    engine::Ref<PopupController> waiting(popup);
    // The handler has to remove itself, but its token is known only after AddToken returns. The
    // shared integer is filled in then and read when the overlay hides. Without the removal, the
    // next hiding of the overlay would show the popup again.
    auto token = std::make_shared<int>(0);
    *token = overlay->Hidden.AddToken([overlayRef, self, waiting, token] {
        if (LoadingScreen* o = overlayRef.Get()) o->Hidden.Remove(*token);
        PopupsManager* manager = self.Get();
        // A popup destroyed while it waited is not shown.
        if (manager && waiting.IsAlive()) manager->ShowNow(waiting.Get());
    });
}

void PopupsManager::ShowNow(PopupController* popup) {
    bool stacked =
        std::any_of(popupsStack.begin(), popupsStack.end(), [popup](auto& p) { return p == popup; });
    if (!stacked) {
        // HideAllPopups emptied the stack while this one waited: it goes on top again, above every
        // popup that is open, and the back key can reach it.
        popupsStack.emplace_back(popup);
        lastPopupDepth = popup->SetDepth(lastPopupDepth);
    }
    popup->Show();
}

void PopupsManager::AddPopupToWaitingQueue(PopupController* popup) {
    // A head destroyed without hiding through the queue would hold up every popup behind it.
    while (!waitingPopups.empty() && !waitingPopups.front().IsAlive()) waitingPopups.pop_front();
    waitingPopups.emplace_back(popup);
    // A size of 1 means the newcomer is the head. While advancingQueue is set, the old head has
    // left but its hiding is still being reported, so the newcomer is only stored and
    // WaitingPopup_Hidden shows it once the handlers are done.
    if (waitingPopups.size() == 1 && !advancingQueue) {
        ShowWaitingPopup(popup);
        return;
    }
    // The whole object tree is moved to the hidden layer until its turn; ShowWaitingPopup puts it
    // back on the layer recorded from its template.
    popup->gameObject().SetLayerRecursively(hiddenLayer);
}

void PopupsManager::ShowWaitingPopup(PopupController* popup) {
    if (popup->queueHiddenToken == 0) {
        engine::Ref<PopupsManager> self(this);
        popup->queueHiddenToken = popup->Hidden.AddToken([self](PopupController& sender, const EventArgs&) {
            if (PopupsManager* manager = self.Get()) manager->WaitingPopup_Hidden(sender);
        });
    }
    popup->gameObject().SetLayerRecursively(popup->Layer);
    // The turn may come while the loading overlay is up, so a queued popup also goes through the
    // overlay check.
    ShowNowOrAfterOverlay(popup);
}

void PopupsManager::WaitingPopup_Hidden(PopupController& sender) {
    // Only the head moves the queue on. The hiding of any other popup is reported and leaves the
    // order of the waiting ones as it is.
    if (waitingPopups.empty() || waitingPopups.front().Get() != &sender) {
        OnPopupHidden(sender);
        return;
    }
    // The head leaves the queue before its hiding is reported: a handler that queues a popup (the
    // daily tasks after the round's rewards) must find the queue without the hidden head, or the
    // popup behind it would never be shown.
    waitingPopups.pop_front();
    {
        // The destructor clears the flag even if a handler throws. A flag left set would keep
        // every later popup in the queue from being shown on arrival.
        struct Advancing {
            bool& flag;
            ~Advancing() { flag = false; }
        } advancing{advancingQueue = true};
        // Example: the last queued popup hides and a handler here queues another. The size is then
        // 1 but the flag is set, so the newcomer goes to the hidden layer; after this block it is
        // found at the front and shown, once.
        OnPopupHidden(sender);
    }
    while (!waitingPopups.empty() && !waitingPopups.front().IsAlive()) waitingPopups.pop_front();
    // The queue is no longer advancing here: a popup queued by a handler of the empty queue (the
    // next round setup after the level-up) is shown at once.
    if (!waitingPopups.empty())
        ShowWaitingPopup(waitingPopups.front().Get());
    else
        OnNoWaitingPopups();
}

void PopupsManager::Popup_Hidden(PopupController& sender) {
    // A scene load frees what the old scene used by itself.
    ScenesManager* scenes = ScenesManager::Instance();
    if (!scenes || scenes->IsDestroyed() || !scenes->IsLoading()) engine::Resources::UnloadUnusedAssets();
    OnPopupHidden(sender);
}

// ----- hiding -----

void PopupsManager::HidePopup(PopupController* popupController, bool animate) {
    if (!popupController) return;
    // Hide may end in the popup's destruction, so the stack is searched afterwards through a
    // reference taken beforehand.
    engine::Ref<PopupController> keep(popupController);
    popupController->Hide(animate);
    // The entry goes as soon as Hide returns, even if a disappear animation is still playing, so
    // the popup beneath becomes the current one at once. Dead entries are swept out along with it.
    std::erase_if(popupsStack, [&keep](auto& p) { return p == keep || !p; });
    // Depth is given back only when the stack is empty. With a start of 10 and two popups taking 4
    // each, the next depth is 18; closing the upper one leaves it at 18, closing both returns it
    // to 10.
    if (popupsStack.empty()) lastPopupDepth = startPopupDepth;
}

void PopupsManager::HideAllPopups(bool animate) {
    // The stack is emptied first: a queued popup that shows while these hide (its predecessor closed
    // without animation) is stacked again from the start depth and stays on the stack.
    std::vector<engine::Ref<PopupController>> stack;
    stack.swap(popupsStack);
    lastPopupDepth = startPopupDepth;
    // Hiding goes from the topmost popup down. Hide runs handlers that may open or close popups,
    // and the local list keeps the loop clear of those changes.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (PopupController* popup = it->Get(); popup && !popup->IsDestroyed()) popup->Hide(animate);
}

void PopupsManager::HidePopupWithEscapeButton(PopupController* popup) {
    if (!popup) return;
    // This comes before hiding, so a handler of Hidden already finds the result that the popup
    // recorded for the back key.
    popup->OnClosedWithEscapeButton();
    HidePopup(popup, true);
}

bool PopupsManager::HideCurrentPopupWithEscapeButton() {
    PopupController* current = GetCurrentPopup();
    // A top popup that ignores the key also shields those beneath it, which are not tried. False
    // tells the caller that nothing was closed here.
    if (!current || current->IgnoreEscapeButton()) return false;
    HidePopupWithEscapeButton(current);
    return true;
}

// ----- cameras -----

void PopupsManager::RegisterCamera(CameraController* controller) {
    if (controller) cameras.emplace_back(controller);
}

void PopupsManager::UnRegisterCamera(CameraController* controller) {
    // Entries of cameras that vanished without unregistering are dropped on the same pass.
    std::erase_if(cameras, [controller](auto& c) { return c.Get() == controller || !c; });
}

void PopupsManager::EnableCameras(bool isEnable) {
    // The loop runs over a copy, because a camera that registers or unregisters in response would
    // change the list under it.
    for (auto& ref : std::vector<engine::Ref<CameraController>>(cameras))
        if (CameraController* camera = ref.Get()) camera->EnableCamera(isEnable);
    // With the scene cameras on, this camera clears only depth, so the scene stays visible behind
    // the popups. With them off, it has to fill the background itself, or old pixels would remain.
    if (engine::Camera* own = cameraComponent.Get())
        own->clearFlags =
            isEnable ? engine::Camera::ClearFlags::Depth : engine::Camera::ClearFlags::SolidColor;
}

// ----- warnings -----

float PopupsManager::WarningClock() const {
    // The engine's game clock: a server-time correction must not move the warnings' intervals.
    return static_cast<float>(engine::Time::time());
}

bool PopupsManager::TryStampWarning(WarningStamp& stamp, bool immediately, bool opensWhenNeverShown) {
    float now = WarningClock();
    // The comparison is strict. If the interval were 30 and the last stamp 100, a try at 130 would
    // be refused and one at 131 let through. A warning never shown is measured from the stamp's
    // initial time, unless opensWhenNeverShown lets it pass.
    bool due = immediately || (opensWhenNeverShown && !stamp.stamped) ||
               now - stamp.time > MIN_TIME_BETWEEN_ERROR_DIALOGS;
    // Only a try that passes moves the stamp, so repeated refused tries do not push the next
    // warning further away.
    if (due) stamp = {now, true};
    return due;
}

DownloadingDataConsentPopupController* PopupsManager::TryShowDownloadingDataConsentPopup(bool immediately) {
    // The stamp is taken before the popup is made, so a try that passes here starts a new interval
    // even if no popup comes of it. The last argument is false: the first showing gets no
    // exemption from the interval.
    if (!TryStampWarning(lastDownloadingDataConsentPopupTime, immediately, false)) return nullptr;
    return ShowDownloadingDataConsentPopup();
}

MessagePopupController* PopupsManager::TryShowCheckInternetConnectionPopup(bool immediately) {
    // With true as the last argument, the first connection warning opens without waiting for the
    // interval.
    if (!TryStampWarning(lastCheckInternetConnectionPopupTime, immediately, true)) return nullptr;
    return ShowErrorMessagePopup("Check your Internet Connection", "Ok", "Warning");
}

// ----- the message popups -----

MessagePopupController* PopupsManager::ShowErrorMessagePopup(const std::optional<std::string>& message,
                                                             const std::optional<std::string>& button,
                                                             const std::optional<std::string>& title) {
    auto path = GetPath(Popup::ERROR);
    // GetPath has already logged a key without a path, so this and the other openers just return
    // null. Callers have to check the result before using it.
    if (!path) return nullptr;
    auto* popup = GetPopup<MessagePopupController>(*path, PopupMode::AllowDuplication);
    if (!popup) return nullptr;
    // The texts go in before ShowPopup, which may put the popup on screen within the same call.
    popup->Setup(message, button, title);
    ShowPopup(popup, PopupMode::AllowDuplication);
    return popup;
}

MessagePopupController* PopupsManager::ShowLinkNotOpenedPopup(const std::string& url) {
    // The query part is cut off: "page?id=5" is shown as "page". Without a question mark, find
    // gives npos and substr keeps the whole address.
    return ShowErrorMessagePopup("No program here opens links. The address is:\n" + url.substr(0, url.find('?')), "Ok",
                                 "Link");
}

MessagePopupController* PopupsManager::ShowFacebookConnectErrorPopup() {
    return ShowErrorMessagePopup("Cannot connect to Facebook.  Please try again.", "Ok", "Error!");
}

MessagePopupController* PopupsManager::ShowSingInWithAppleErrorPopup() {
    return ShowErrorMessagePopup("Cannot sing in with Apple.  Please try again.", "Ok", "Error!");
}

MessagePopupController* PopupsManager::ShowStoreConnectionErrorPopup() {
    return ShowErrorMessagePopup("Cannot connect to Store. Please retry in 10 seconds.", "Ok", "Error!");
}

MessagePopupController* PopupsManager::ShowStorePurchaseErrorPopup() {
    return ShowErrorMessagePopup("Error processing your purchase. Please try again.", "Ok", "Error!");
}

MessagePopupController* PopupsManager::ShowNotEnoughMoneyPopup(const std::string& money) {
    // The caller's word goes straight into the sentence: "coins" gives "Not enough coins to buy
    // this item."
    return ShowErrorMessagePopup("Not enough " + money + " to buy this item.", "Ok", "Warning");
}

NotificationPopupController* PopupsManager::ShowNotificationMessageBox(const std::string& message,
                                                                       const std::string& button,
                                                                       const std::string& title,
                                                                       const RewardDictionary& reward,
                                                                       PopupMode popupMode) {
    auto path = GetPath(Popup::NOTIFICATION_MESSAGE_BOX);
    if (!path) return nullptr;
    auto* popup = GetPopup<NotificationPopupController>(*path, popupMode);
    if (!popup) return nullptr;
    popup->Setup(GameCharacterProvider::GetCharacter(GameCharacterProvider::CharacterType::FullSize), message,
                 button, title, reward);
    // The mode must be the one used to get the popup. With WaitingInQueue the popup is made and
    // filled now but appears only when those ahead of it have hidden.
    ShowPopup(popup, popupMode);
    return popup;
}

NotificationPopupController* PopupsManager::ShowUpdateBonusPopup(std::int32_t coins) {
    return ShowNotificationMessageBox("Thank you for updating!\nHere is your reward!", "Collect",
                                      "Update Bonus", RewardUtility::GetReward(coins), PopupMode::Unique);
}

NotificationPopupController* PopupsManager::ShowWelcomeBonusCoinsPopup(std::int32_t coins) {
    return ShowNotificationMessageBox("Here is a gift\nfor you!", "Collect", "Welcome Bonus",
                                      RewardUtility::GetReward(coins), PopupMode::Unique);
}

NotificationMessagePopupController* PopupsManager::ShowNotificationMessage(const std::string& text) {
    auto path = GetPath(Popup::NOTIFICATION_MESSAGE);
    if (!path) return nullptr;
    auto* popup = GetPopup<NotificationMessagePopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup(GameCharacterProvider::GetCharacter(GameCharacterProvider::CharacterType::SmallRounded),
                 text);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

ConfirmationPopupController* PopupsManager::ShowConfirmationPopupBig() {
    // Nothing is set up here. Whatever the popup needs beyond its template is for the caller to
    // set on the returned pointer, after a null check.
    return ShowPopupWithoutInitialization<ConfirmationPopupController>(Popup::CONFIRMATION_BIG,
                                                                       PopupMode::Unique);
}

MessagePopupController* PopupsManager::ShowCantChangeGameSpeed() {
    return ShowPopupWithoutInitialization<MessagePopupController>(Popup::CANT_CHANGE_GAME_SPEED,
                                                                  PopupMode::Unique);
}

MessagePopupController* PopupsManager::ShowFacebookLogoutPopup() {
    return ShowPopupWithoutInitialization<MessagePopupController>(Popup::FACEBOOK_LOGOUT, PopupMode::Unique);
}

CharacterMessagePopupController* PopupsManager::ShowVerifyYourAgePopup() {
    return ShowPopupWithoutInitialization<CharacterMessagePopupController>(Popup::VERIFY_YOUR_AGE,
                                                                           PopupMode::Unique);
}

// ----- the menu, the profile and support -----

GameSpeedPopupController* PopupsManager::ShowGameSpeedPopup() {
    auto path = GetPath(Popup::GAME_SPEED);
    if (!path) return nullptr;
    auto* popup = GetPopup<GameSpeedPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // The player has no global fallback here, unlike the services at the top: if none is set,
    // Setup receives null.
    popup->Setup(player.Get());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

ProfileSettingsAvatarPopupController* PopupsManager::ShowProfileSettingsAvatarPopup() {
    auto path = GetPath(Popup::PROFILE_SETTINGS_AVATAR);
    if (!path) return nullptr;
    auto* popup = GetPopup<ProfileSettingsAvatarPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup();
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

SelectCountryPopupController* PopupsManager::ShowSelectCountryPopup(const std::string& countryCode) {
    auto path = GetPath(Popup::PROFILE_SETTINGS_FLAG);
    if (!path) return nullptr;
    auto* popup = GetPopup<SelectCountryPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup(countryCode);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

SupportPopupController* PopupsManager::ShowSupportPopup() {
    auto path = GetPath(Popup::SUPPORT);
    if (!path) return nullptr;
    auto* popup = GetPopup<SupportPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // The manager passes itself along, so the popup need not look up the global instance.
    popup->Setup(this);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

RateUsPopupController* PopupsManager::ShowRateUsPopup() {
    auto path = GetPath(Popup::RATE_US);
    if (!path) return nullptr;
    auto* popup = GetPopup<RateUsPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup();
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

DeleteAccountPopupController* PopupsManager::ShowDeleteAccountPopup() {
    return ShowPopupWithoutInitialization<DeleteAccountPopupController>(Popup::DELETE_ACCOUNT, PopupMode::Unique);
}

// ----- leaving a room or the game -----

ConfirmGameExitPopupController* PopupsManager::ShowConfirmGameExitPopup(const std::string& description) {
    auto path = GetPath(Popup::CONFIRM_GAME_EXIT);
    if (!path) return nullptr;
    auto* popup = GetPopup<ConfirmGameExitPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup(description);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

// ----- consent, privacy and memory -----

ConsentRequiredPopupController* PopupsManager::ShowConsentRequiredPopup() {
    auto path = GetPath(Popup::CONSENT_REQUIRED);
    if (!path) return nullptr;
    auto* popup = GetPopup<ConsentRequiredPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // The overlay is chosen as in OverlayIsShowing: the one set on this manager first, else the
    // global instance, which may be null.
    popup->Initialize(PrivacyPolicy(), this, loadingScreen ? loadingScreen.Get() : LoadingScreen::Instance());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

ConsentRestartRequiredPopupController* PopupsManager::ShowConsentRestartRequiredPopup() {
    return ShowPopupWithoutInitialization<ConsentRestartRequiredPopupController>(Popup::CONSENT_RESTART_REQUIRED,
                                                                                 PopupMode::Unique);
}

AllowNotificationsPopupController* PopupsManager::ShowAllowNotificationsPopup() {
    return ShowPopupWithoutInitialization<AllowNotificationsPopupController>(Popup::ALLOW_NOTIFICATIONS,
                                                                             PopupMode::Unique);
}

PrivacyPolicyAndTermsOfUsePopupController* PopupsManager::ShowPrivacyPolicyAndTermsOfUsePopup() {
    auto path = GetPath(Popup::PRIVACY_POLICY_AND_TERMS_OF_USE);
    if (!path) return nullptr;
    auto* popup = GetPopup<PrivacyPolicyAndTermsOfUsePopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup(PrivacyPolicy());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

// Uses the same controller and set-up as the popup above; only the key, and with it the template,
// differs.
PrivacyPolicyAndTermsOfUsePopupController* PopupsManager::ShowTermsAndPrivacyUpdatePopup() {
    auto path = GetPath(Popup::TERMS_AND_PRIVACY_UPDATE);
    if (!path) return nullptr;
    auto* popup = GetPopup<PrivacyPolicyAndTermsOfUsePopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup(PrivacyPolicy());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

DoNotSellMyPersonalInformationPopupController* PopupsManager::ShowDoNotSellMyPersonalInformationPopup() {
    auto path = GetPath(Popup::DO_NOT_SELL_MY_PERSONAL_INFORMATION);
    if (!path) return nullptr;
    auto* popup = GetPopup<DoNotSellMyPersonalInformationPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Initialize(PrivacyPolicy());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

DownloadingDataConsentPopupController* PopupsManager::ShowDownloadingDataConsentPopup() {
    auto path = GetPath(Popup::DOWNLOADING_DATA_CONSENT);
    if (!path) return nullptr;
    auto* popup = GetPopup<DownloadingDataConsentPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // A config set on this manager goes before the game's shared one. The local pointer keeps it
    // alive while Initialize reads from it.
    std::shared_ptr<BingoConfig> settings = config ? config : GameContext::BingoConfig();
    if (settings && settings->ApplicationConfig())
        popup->Initialize(PrivacyPolicy(), *settings->ApplicationConfig());
    else
        popup->Initialize(PrivacyPolicy(), ApplicationConfig());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

LowMemoryPopupController* PopupsManager::ShowLowMemoryPopup(ApplicationManager* manager) {
    auto* popup = ShowPopupWithoutInitialization<LowMemoryPopupController>(Popup::LOW_MEMORY, PopupMode::Unique);
    // Initialize comes after the call that shows the popup, so the popup may already be on screen
    // when it receives its manager; code run by Show cannot count on having it.
    if (popup) popup->Initialize(manager);
    return popup;
}
