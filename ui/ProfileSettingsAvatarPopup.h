#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "ui/EventArgs.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class UIGrid;
class UIScrollBar;
class UIScrollView;
class UISprite;
class UITexture;
class UIToggle;
}  // namespace engine
class Player;
struct ImagesConfiguration;

// One picture of the avatar list: loading indicator, the picture and a toggle of the list's group.
class AvatarToogleItem : public engine::Component {
public:
    engine::Event<AvatarToogleItem&, const EventArgs&> Selected;

    const std::string& Avatar() const { return avatar; }
    bool IsLoaded() const { return isLoaded; }
    const std::optional<std::string>& Error() const { return error; }

    void Setup(const std::string& avatarUrl);
    void Select();
    // Starts the download of the picture (an earlier error stays until the download ends).
    void Load();

    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> loadingObject;
    engine::Ref<engine::UITexture> avatarTexture;
    engine::Ref<engine::UIToggle> toogle;
    engine::Ref<engine::UISprite> frame;

protected:
    void Start() override;

private:
    engine::Routine Download();

    std::string avatar;
    bool isLoaded = false;
    std::optional<std::string> error;
    engine::RoutineHandle download;
};

// The pictures the player may take as avatar: the Facebook picture when connected, then the default
// pictures of the images configuration; loaded one after another in up to three passes.
class ProfileSettingsAvatarPopupView : public PopupView {
public:
    static constexpr float CENTRING_STRENGTH = 800;
    static constexpr int LOADING_PASSES = 3;

    engine::Event<> OkClicked;

    // The URL of the selected item (the current avatar until one is chosen).
    const std::string& Avatar() const { return avatar; }
    const std::vector<engine::Ref<AvatarToogleItem>>& Items() const { return items; }

    void Setup(Player* player, const ImagesConfiguration* configuration);

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIGrid> grid;
    engine::TemplatePtr itemTemplate;
    engine::Ref<engine::UIButton> okBtn;
    engine::Ref<engine::UIScrollBar> scrollBar;
    engine::Ref<engine::UIScrollView> scrollView;

protected:
    void Start() override;

private:
    void CreateAvatars(Player* player, const ImagesConfiguration* configuration);
    AvatarToogleItem* AddItem(const std::string& url);
    void CenterOn(AvatarToogleItem* target);
    engine::Routine LoadAvatars();

    std::vector<engine::Ref<AvatarToogleItem>> items;
    std::vector<engine::Subscription> itemSubscriptions;
    std::string avatar;
    engine::RoutineHandle loading;
};

class ProfileSettingsAvatarPopupController : public AnimatedPopupController {
public:
    // The chosen avatar: the one current at opening until OK takes the list's choice.
    const std::string& Avatar() const { return avatar; }

    void Setup();

protected:
    // Replaces the base start.
    void Start() override;

private:
    ProfileSettingsAvatarPopupView* View();

    std::string avatar;
    engine::Subscription okClicked, closeClicked;
};
