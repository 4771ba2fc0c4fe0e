#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/DeviceIdentity.h"
#include "engine/Event.h"
#include "engine/ui/UIButton.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
class UILabel;
class UIProgressBar;
}  // namespace engine
class IPlayerData;
class LevelsConfig;
class Player;

// ---- the login popup: Facebook, guest, or Apple where available ----

class LoginPopupView : public PopupView {
public:
    engine::Event<> GuestSelected;
    engine::Event<> FacebookSelected;
    engine::Event<> AppleIdSelected;

    void EnableAppleIdButton(bool state);
    virtual void OnAppleIdSelected() { AppleIdSelected.Invoke(); }
    void Reflect(engine::Fields& f);

    std::vector<engine::Ref<engine::UIButton>> guestButtons;
    std::vector<engine::Ref<engine::UIButton>> facebookButtons;
    engine::Ref<engine::UIButton> appleIdButton;
    engine::Ref<engine::GameObject> viewWithApple;
    engine::Ref<engine::GameObject> viewWithoutApple;

protected:
    void Start() override;
};

class LoginPopupController : public AnimatedPopupController {
public:
    enum class Choice { None, Guest, Facebook, AppleId };

    engine::Event<> FacebookSelected;
    engine::Event<> GuestSelected;
    engine::Event<> AppleIdSelected;

    void Show() override;
    LoginPopupView* View();
    // The player's choice, kept from the moment the popup starts to hide for it: a popup that hides
    // within the call (instant animations, no animator) reports Hidden before the choice's event, and
    // its listener must not take that for a close without a choice.
    Choice Chosen() const { return chosen; }

protected:
    // Replaces the base start: the close button is not connected; only a choice closes the popup.
    void Start() override;
    void OnHidden() override;

private:
    void Choose(Choice choice, engine::Event<>& event);

    Choice chosen = Choice::None;
    engine::Subscription guest, facebook, apple;
};

// ---- the connection conflict: another device holds the account ----

class ConnectionConflictPopupView : public PopupView {
public:
    engine::Event<bool> ConflictResolved;

    void Setup(const std::string& model, const std::string& platform);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> yesButton;
    engine::Ref<engine::UIButton> noButton;
    engine::Ref<engine::UILabel> deviceLabel;

protected:
    void Start() override;
};

class ConnectionConflictPopupController : public AnimatedPopupController {
public:
    bool IsNeedToUseLocalSession() const { return isNeedToUseLocalSession; }
    void SetIsNeedToUseLocalSession(bool value) { isNeedToUseLocalSession = value; }
    ConnectionConflictPopupView* View();
    void Setup(const std::string& model, const std::string& platform);

protected:
    void Start() override;

private:
    bool isNeedToUseLocalSession = false;
    engine::Subscription resolved;
};

// ---- the compare-players popup: the local player and the server's side by side ----

class ComparePlayersPopupView : public PopupView {
public:
    struct PlayerStatsView {
        engine::Ref<engine::UILabel> bingosLabel;
        engine::Ref<engine::UILabel> coinsLabel;
        engine::Ref<engine::UILabel> deviceLabel;
        engine::Ref<engine::UILabel> levelLabel;
        engine::Ref<engine::UILabel> levelLabelVIP;
        engine::Ref<engine::UILabel> powerUpsLabel;
        engine::Ref<engine::UILabel> puzzlesLabel;
        engine::Ref<engine::UIProgressBar> expProgressBar;
        engine::Ref<engine::UIProgressBar> expProgressBarVIP;
        engine::Ref<engine::GameObject> vipView;
        engine::Ref<engine::UIButton> selectButton;

        void Initialize(IPlayerData& playerData, const Device& device, bool isGameSupportVIP, const LevelsConfig* config);
        void Reflect(engine::Fields& f);
    };

    engine::Event<IPlayerData*> PlayerSelected;

    void Setup(IPlayerData* firstPlayer, const Device& firstDevice, IPlayerData* secondPlayer, const Device& secondDevice,
               bool isGameSupportVIP, const LevelsConfig* config);
    void Reflect(engine::Fields& f);

    PlayerStatsView player1View;
    PlayerStatsView player2View;
    IPlayerData* player1 = nullptr;
    IPlayerData* player2 = nullptr;

protected:
    void Start() override;
};

class ComparePlayersPopupController : public AnimatedPopupController {
public:
    IPlayerData* SelectedPlayer() const { return selectedPlayer; }
    void SetSelectedPlayer(IPlayerData* player) { selectedPlayer = player; }
    ComparePlayersPopupView* View();
    // The second player is kept alive while the popup is open.
    void Setup(Player* localPlayer, const Device& localDevice, std::shared_ptr<IPlayerData> secondPlayer,
               const Device& secondDevice, bool isGameSupportVIP, const LevelsConfig* config);

private:
    IPlayerData* selectedPlayer = nullptr;
    std::shared_ptr<IPlayerData> secondPlayer;
    engine::Subscription selected;
};

// The component kinds of these popups, for their templates.
void RegisterBackendPopupComponents();
