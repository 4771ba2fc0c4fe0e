/*
 * Connects the buttons of the login, connection conflict and compare popups to events, and opens
 * these popups. A view turns clicks into its own events; its controller listens, records the
 * choice and hides the popup. The login controller then raises an event for the choice, while the
 * other two keep the result for whoever opened them. The conflict and compare popups are filled by
 * Setup before they are shown, and opening them gives null when the path or the popup cannot be
 * had.
 */
#include "backend/popups/BackendPopups.h"

#include "backend/SignInWithAppleManager.h"
#include "core/FormatUtility.h"
#include "core/LoadingScreen.h"
#include "core/RoutineUtility.h"
#include "core/config/BingoConfig.h"
#include "core/config/LevelsConfig.h"
#include "core/config/VipClub.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "player/IPlayerData.h"
#include "player/Player.h"
#include "player/PuzzlesUtility.h"
#include "ui/PopupsManager.h"

namespace {

// An unset or destroyed label is skipped, so a layout may leave some labels out. OnClick treats
// buttons the same way.
void SetText(const engine::Ref<engine::UILabel>& label, const std::string& text) {
    if (engine::UILabel* l = label.Get()) l->SetText(text);
}

void OnClick(const engine::Ref<engine::UIButton>& button, std::function<void()> callback) {
    if (engine::UIButton* b = button.Get()) EngineObjectUtility::SetClickHandler(b, std::move(callback));
}

}  // namespace

// ---- login ----

void LoginPopupView::Start() {
    PopupView::Start();
    for (auto& button : guestButtons) OnClick(button, [this] { GuestSelected.Invoke(); });
    for (auto& button : facebookButtons) OnClick(button, [this] { FacebookSelected.Invoke(); });
    OnClick(appleIdButton, [this] { OnAppleIdSelected(); });
}

// The two views are alternatives: switching one on switches the other off, so the login choices
// are not shown twice.
void LoginPopupView::EnableAppleIdButton(bool state) {
    if (engine::GameObject* with = viewWithApple.Get()) with->SetActive(state);
    if (engine::GameObject* without = viewWithoutApple.Get()) without->SetActive(!state);
}

void LoginPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Refs("guestButtons", guestButtons);
    f.Refs("facebookButtons", facebookButtons);
    f.Ref("appleIdButton", appleIdButton);
    f.Ref("viewWithApple", viewWithApple);
    f.Ref("viewWithoutApple", viewWithoutApple);
}

LoginPopupView* LoginPopupController::View() {
    return dynamic_cast<LoginPopupView*>(PopupView());
}

void LoginPopupController::Start() {
    LoginPopupView* view = View();
    if (!view) return;
    // The controller's own event is handed to Choose and not raised directly. Outside listeners
    // therefore hear about a click only if it is the first choice made in this popup.
    guest = view->GuestSelected.Add([this] { Choose(Choice::Guest, GuestSelected); });
    facebook = view->FacebookSelected.Add([this] { Choose(Choice::Facebook, FacebookSelected); });
    apple = view->AppleIdSelected.Add([this] { Choose(Choice::AppleId, AppleIdSelected); });
}

void LoginPopupController::Choose(Choice choice, engine::Event<>& event) {
    // One choice per popup: a second tap while it hides changes nothing.
    if (chosen != Choice::None) return;
    // Recorded before hiding, so code that runs during HideInternal already finds the choice made.
    chosen = choice;
    // Each choice hides the popup first, then tells the listener.
    HideInternal(true);
    event.Invoke();
}

void LoginPopupController::Show() {
    AnimatedPopupController::Show();
    // The splash put on the loading overlay here is taken off again in OnHidden. Both steps are
    // skipped when there is no overlay.
    if (LoadingScreen* overlay = LoadingScreen::Instance()) overlay->ShowPopupSplash();
    // Availability is fixed at false in SignInWithAppleManager, so the layout without the Apple
    // button is the one shown.
    if (LoginPopupView* view = View()) view->EnableAppleIdButton(SignInWithAppleManager::IsSignInWithAppleAvailable());
}

void LoginPopupController::OnHidden() {
    if (LoadingScreen* overlay = LoadingScreen::Instance()) overlay->HidePopupSplash();
    AnimatedPopupController::OnHidden();
}

// ---- connection conflict ----

void ConnectionConflictPopupView::Start() {
    PopupView::Start();
    OnClick(yesButton, [this] { ConflictResolved.Invoke(true); });
    OnClick(noButton, [this] { ConflictResolved.Invoke(false); });
}

void ConnectionConflictPopupView::Setup(const std::string& model, const std::string& platform) {
    // Model "Tab" on platform "Android" reads "Tab (Android)".
    SetText(deviceLabel, model + " (" + platform + ")");
}

void ConnectionConflictPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("yesButton", yesButton);
    f.Ref("noButton", noButton);
    f.Ref("deviceLabel", deviceLabel);
}

ConnectionConflictPopupView* ConnectionConflictPopupController::View() {
    return dynamic_cast<ConnectionConflictPopupView*>(PopupView());
}

void ConnectionConflictPopupController::Setup(const std::string& model, const std::string& platform) {
    if (ConnectionConflictPopupView* view = View()) view->Setup(model, platform);
}

void ConnectionConflictPopupController::Start() {
    if (ConnectionConflictPopupView* view = View())
        resolved = view->ConflictResolved.Add([this](bool value) {
            // The answer is stored before the popup hides, so a listener told of the hiding can
            // already read it. Yes gives true and no gives false.
            isNeedToUseLocalSession = value;
            HideInternal(true);
        });
}

// ---- compare players ----

void ComparePlayersPopupView::PlayerStatsView::Initialize(IPlayerData& data, const Device& device, bool isGameSupportVIP,
                                                          const LevelsConfig* config) {
    SetText(deviceLabel, device.Model);
    Experience& experience = data.Experience();
    // Progress within a level can only be worked out from the levels config. Without one the bar
    // is set to 0, while the level label below still shows the real level.
    if (engine::UIProgressBar* bar = expProgressBar.Get())
        bar->SetValue(config ? config->GetLevelProgress(experience.Value(), experience.Level(), XPMode::Classic) : 0);
    SetText(levelLabel, std::to_string(experience.Level()));
    // Without VIP support the VIP bar and label are not filled, since the view that holds them is
    // switched off as a whole.
    if (isGameSupportVIP) {
        if (engine::UIProgressBar* bar = expProgressBarVIP.Get())
            bar->SetValue(config ? config->GetLevelProgress(experience.ValueVIP(), experience.LevelVIP(), XPMode::VIP) : 0);
        SetText(levelLabelVIP, std::to_string(experience.LevelVIP()));
    } else if (engine::GameObject* vip = vipView.Get()) {
        vip->SetActive(false);
    }
    SetText(coinsLabel, FormatUtility::FormatWithThousandsSeparator(data.Coins()));
    SetText(bingosLabel, FormatUtility::FormatWithThousandsSeparator(data.Bingo()));
    SetText(powerUpsLabel, FormatUtility::FormatWithThousandsSeparator(data.PowerupsCount()));
    std::int64_t pieces = 0;
    // Each room has its own mask of pieces, and the label shows the sum over all rooms: masks with
    // 3 and 4 pieces give 7.
    for (const auto& [room, mask] : data.Puzzles()) pieces += PuzzlesUtility::GetPuzzlesCount(mask);
    SetText(puzzlesLabel, FormatUtility::FormatWithThousandsSeparator(pieces));
}

void ComparePlayersPopupView::PlayerStatsView::Reflect(engine::Fields& f) {
    f.Ref("bingosLabel", bingosLabel);
    f.Ref("coinsLabel", coinsLabel);
    f.Ref("deviceLabel", deviceLabel);
    f.Ref("levelLabel", levelLabel);
    f.Ref("levelLabelVIP", levelLabelVIP);
    f.Ref("powerUpsLabel", powerUpsLabel);
    f.Ref("puzzlesLabel", puzzlesLabel);
    f.Ref("expProgressBar", expProgressBar);
    f.Ref("expProgressBarVIP", expProgressBarVIP);
    f.Ref("vipView", vipView);
    f.Ref("selectButton", selectButton);
}

void ComparePlayersPopupView::Start() {
    PopupView::Start();
    // The handlers read player1 and player2 at the moment of the click, not when they are set.
    // Start may therefore run before or after Setup.
    OnClick(player1View.selectButton, [this] { PlayerSelected.Invoke(player1); });
    OnClick(player2View.selectButton, [this] { PlayerSelected.Invoke(player2); });
}

void ComparePlayersPopupView::Setup(IPlayerData* firstPlayer, const Device& firstDevice, IPlayerData* secondPlayer,
                                    const Device& secondDevice, bool isGameSupportVIP, const LevelsConfig* config) {
    // The view keeps plain pointers and owns neither player, so both must outlive the popup's use
    // of them. For the second player, the controller's shared pointer takes care of that.
    player1 = firstPlayer;
    player2 = secondPlayer;
    // A null player leaves its side of the popup unfilled.
    if (player1) player1View.Initialize(*player1, firstDevice, isGameSupportVIP, config);
    if (player2) player2View.Initialize(*player2, secondDevice, isGameSupportVIP, config);
}

void ComparePlayersPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Record("player1View", player1View);
    f.Record("player2View", player2View);
}

ComparePlayersPopupView* ComparePlayersPopupController::View() {
    return dynamic_cast<ComparePlayersPopupView*>(PopupView());
}

void ComparePlayersPopupController::Setup(Player* localPlayer, const Device& localDevice,
                                          std::shared_ptr<IPlayerData> second, const Device& secondDevice,
                                          bool isGameSupportVIP, const LevelsConfig* config) {
    // Stored before the view receives the raw pointer, and even when there is no view. This shared
    // pointer keeps the second player alive while the popup can still report it as selected.
    secondPlayer = std::move(second);
    ComparePlayersPopupView* view = View();
    if (!view) return;
    view->Setup(localPlayer, localDevice, secondPlayer.get(), secondDevice, isGameSupportVIP, config);
    selected = view->PlayerSelected.Add([this](IPlayerData* player) {
        // Set before hiding, because SynchronizePlayerState reads SelectedPlayer in its Hidden
        // handler. It compares the address with the server's player it passed in, so the pointer
        // must be handed on unchanged and not replaced by a copy.
        selectedPlayer = player;
        HideInternal(true);
    });
}

// Binds each controller and view type to the name it has in the component registry. The two are
// registered separately, as a controller does not create its view but finds it with a dynamic_cast
// on PopupView.
void RegisterBackendPopupComponents() {
    using R = engine::ComponentRegistry;
    R::Register<LoginPopupController>("LoginPopupController");
    R::Register<LoginPopupView>("LoginPopupView");
    R::Register<ConnectionConflictPopupController>("ConnectionConflictPopupController");
    R::Register<ConnectionConflictPopupView>("ConnectionConflictPopupView");
    R::Register<ComparePlayersPopupController>("ComparePlayersPopupController");
    R::Register<ComparePlayersPopupView>("ComparePlayersPopupView");
}

// The popups manager opens the backend's popups here, beside them.
LoginPopupController* PopupsManager::ShowLoginPopup() {
    // This popup needs no data from the caller, so it is opened in one step. The two below need
    // Setup between getting the popup and showing it.
    return ShowPopupWithoutInitialization<LoginPopupController>(Popup::LOGIN, PopupMode::Unique);
}

ConnectionConflictPopupController* PopupsManager::ShowConnectionConflictPopup(const std::string& model,
                                                                             const std::string& platform) {
    auto path = GetPath(Popup::CONNECTION_CONFLICT);
    if (!path) return nullptr;
    auto* popup = GetPopup<ConnectionConflictPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // Filled before ShowPopup, so the popup does not appear with the texts of its layout or of an
    // earlier use.
    popup->Setup(model, platform);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

ComparePlayersPopupController* PopupsManager::ShowComparePlayersPopup(Player* localPlayer, const Device& localDevice,
                                                                      std::shared_ptr<IPlayerData> secondPlayer,
                                                                      const Device& secondDevice) {
    auto path = GetPath(Popup::COMPARE_PLAYERS);
    if (!path) return nullptr;
    auto* popup = GetPopup<ComparePlayersPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // The levels config is passed as a raw pointer and used only while the view is being filled. A
    // missing config becomes null, which leaves the progress bars at 0 but still lets the player
    // choose.
    popup->Setup(localPlayer, localDevice, std::move(secondPlayer), secondDevice, GameHasVipClub(),
                 config ? config->LevelsConfig().get() : nullptr);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}
