#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/config/GameFlow.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/UIButton.h"

namespace engine {
class Fields;
}
class AssetBundlesLoadersQueue;
class DownloadManager;
class GameLoader;
class Player;
class PopupsManager;
class ScenesManager;
struct BundleLoadedEventArgs;
class IAssetBundlesLoadersQueue;

namespace ExoticBingo {

// A small portal of an exotic game on the lobby's exotic-games button.
class LobbyExoticPortal : public engine::Component {
public:
    engine::Event<LobbyExoticPortal&> Clicked;

    engine::Ref<engine::GameObject> imageParent;
    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::UIButton> trigger;

    void Initialize(std::shared_ptr<ExoticGame> exoticGame, AssetBundlesLoadersQueue* queue, int panelDepth);
    void UpdateGame(std::shared_ptr<ExoticGame> exoticGame);
    const std::shared_ptr<ExoticGame>& Game() const { return game; }
    const std::string& PortalUrl() const { return portalUrl; }
    virtual std::string GetPortalUrl(const ExoticGame& exoticGame) const;
    virtual std::string GetPrefabName() const { return "LobbyPortal"; }
    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    void RequestArt();
    void BuildArt();

    std::shared_ptr<ExoticGame> game;
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    std::string portalUrl;
    engine::Ref<engine::GameObject> image;
    int depth = 0;
    engine::Subscription loaded;
};

// The second skin's small portal: the art of the game's own portal bundle.
class LobbyExoticPortalVerdane : public LobbyExoticPortal {
public:
    std::string GetPortalUrl(const ExoticGame& exoticGame) const override;
    std::string GetPrefabName() const override;
};

// The lobby's entry to the exotic games: a few small portals (the last played game first, then by
// weight) and the popup with all of them.
class ExoticBingoButtonBase : public engine::Component {
public:
    engine::Event<> Clicked;
    engine::Event<LobbyExoticPortal&> PortalClicked;

    engine::Ref<engine::UIButton> button;
    std::vector<engine::Ref<LobbyExoticPortal>> portals;
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    int depth = 0;
    bool LoadGameAutomatically = true;
    bool InPopup = false;

    void Initialize(Player* player, std::shared_ptr<GameFlow> gameFlow, DownloadManager* downloadManager,
                    PopupsManager* popupsManager, ScenesManager* scenesManager);
    void UpdateGames();
    void ShowPopup();
    void SetLayer(int layer);
    void SetOriginalLayer();
    engine::GameObject* ButtonTransform() const { return button ? &button->gameObject() : nullptr; }
    int Depth() const { return depth; }
    // The games in portal order: the last played one first, then by weight from the heaviest;
    // among equal weights the one earlier in the catalogue first.
    static std::vector<std::shared_ptr<ExoticGame>> OrderGames(const ExoticGameList& games,
                                                               const std::optional<std::string>& lastPlayed);
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    virtual std::unique_ptr<GameLoader> CreateGameLoader();

    engine::Ref<Player> player;
    std::shared_ptr<GameFlow> gameFlow;
    engine::Ref<DownloadManager> downloadManager;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<ScenesManager> scenesManager;

private:
    void Portal_Clicked(LobbyExoticPortal& portal);
    void KeepOriginalLayer();

    int originalLayer = 0;
    bool originalLayerKnown = false;
    std::vector<engine::Subscription> portalClicks;
    std::unique_ptr<GameLoader> gameLoader;
};

// The classic skin's button, with its arrow.
class ExoticBingoButton : public ExoticBingoButtonBase {
public:
    engine::Ref<engine::GameObject> arrowUp;
    engine::Ref<engine::GameObject> arrowDown;
    void SetArrowUp();
    void SetArrowDown();
    void Reflect(engine::Fields& f);
};

// The second skin's button: its rooms open through the second skin's loader (an ad offer or the room's
// loading popup instead of the room info).
class ExoticBingoButtonVerdane : public ExoticBingoButtonBase {
protected:
    std::unique_ptr<GameLoader> CreateGameLoader() override;
};

void RegisterExoticComponents();

}  // namespace ExoticBingo
