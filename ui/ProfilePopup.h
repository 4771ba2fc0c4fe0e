#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/Event.h"
#include "engine/ui/UIButton.h"
#include "ui/PopupController.h"
#include "ui/PlayerStatisticsView.h"
#include "ui/PopupView.h"

namespace engine {
class UIInput;
class UILabel;
class UISprite;
class UIToggle;
}  // namespace engine
class LevelsConfig;
class Player;
class PlayerView;
class PlayFabManager;
class PopupsManager;

// The player's identity and statistics; the name, avatar, country, public flag and Facebook
// connection can be changed. Avatar, country and public flag apply at once, the name and the
// Facebook connection when the popup closes.
class ProfilePopupView : public PlayerStatisticsView {
public:
    static constexpr std::size_t NAME_FIT_LENGTH = 10;
    static constexpr int NAME_FIT_WIDTH = 560;

    // Whether a Facebook login can be offered; the start-up sets it when it registers the popups
    // (core/startup/PopupComponents.cpp). None: not offered.
    static void SetFacebookAvailability(std::function<bool()> isAvailable);

    void Setup(Player* player, const std::string& playFabId, const LevelsConfig* levelsConfig,
               bool isGameSupportVIP);
    // The text of the name input.
    std::string UserNameInputValue() const;
    bool NeedToFacebookConnect() const { return connect; }

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIInput> userNameInput;
    engine::Ref<engine::UIButton> userNameChangeButton, facebookConnectButton, avatarButton;
    engine::Ref<PlayerView> playerView;
    engine::Ref<engine::UIButton> flagButton;
    engine::Ref<engine::UISprite> flagSprite;
    engine::Ref<engine::UIToggle> justMeToogle;
    engine::Ref<engine::UIToggle> publicToogle;

protected:
    void Start() override;

private:
    void FillView();
    void FitNameLabel();
    void OnCountryClicked();
    void OnAvatarClicked();
    void OnPublicChanged();
    void OnFacebookConnectClicked();

    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    bool connect = false;
    engine::Subscription avatarHidden, countryHidden;
};

class ProfilePopupController : public AnimatedPopupController {
public:
    void Setup(Player* player, const LevelsConfig* config, bool isGameSupportVIP, PlayFabManager* playFabManager);
    // The base hide, then the name and the Facebook connection are applied.
    void Hide(bool animate) override;
    // Two steps more than the base, so the next popup starts one step of 2 higher.
    int SetDepth(int depth) override;

    // A typed name as it may be shown and saved: control characters removed, white space trimmed.
    static std::string CleanName(std::string_view typed);

private:
    void ApplyData();

    engine::Ref<Player> player;
    engine::Ref<PlayFabManager> playFabManager;
    engine::Ref<ProfilePopupView> view;
    bool applied = false;
};
