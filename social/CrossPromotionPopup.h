#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/config/ApplicationGames.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "social/InstallReferrerHandler.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
class UIButton;
class UIPanel;
}  // namespace engine
class CheckAssetBundleAction;
class LinearMultyAction;
class Player;

// A sister app's splash art from its content bundle and the button that downloads the app.
class UnlockMoreLevelsPopupView : public PopupView {
public:
    static constexpr const char* DOWNLOAD_KEY = "UnlockMoreLevelsPopupView";

    engine::Event<> DownloadClicked;

    void Setup(const ApplicationGame& game, int assetBundlesDepth);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> splashParent;
    engine::Ref<engine::UIButton> downloadButton;
    engine::Ref<engine::UIPanel> downloadPanel;

protected:
    void OnDestroy() override;

private:
    void SetupSplash(const ApplicationGame& game);
    static engine::Routine PlaceSplash(engine::Ref<UnlockMoreLevelsPopupView> self, std::string url);

    int assetBundlesDepth = 0;
    std::vector<std::shared_ptr<CheckAssetBundleAction>> actions;
    std::shared_ptr<LinearMultyAction> chain;
};

// The cross-promotion of a sister app (key "UnlockMoreLevels"): the download opens the sister app's
// store page with a referrer carrying the player's progress and the bonus coins.
class UnlockMoreLevelsPopupController : public AnimatedPopupController {
public:
    void Setup(ApplicationGame game, Player* player, std::int64_t coinsReward);
    // Three depths after the popup's own: the splash and the download panel above it.
    int SetDepth(int depth) override;
    int AssetBundlesDepth() const { return assetBundlesDepth; }
    void Reflect(engine::Fields& f);

private:
    void Download();

    std::unique_ptr<InstallReferrerHandler> handler;
    engine::Ref<Player> player;
    ApplicationGame game;
    std::int64_t coinsReward = 0;
    int assetBundlesDepth = 0;
    engine::Subscription download, close;
};

void RegisterCrossPromotionComponents();
