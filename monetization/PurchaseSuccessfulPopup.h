#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/config/RewardUtility.h"
#include "core/config/ShopConfig.h"
#include "engine/template/Template.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"
#include "ui/RewardView.h"

namespace engine {
class Texture2D;
class UILabel;
class UIGrid;
class UITexture;
}  // namespace engine
class FramesConfig;
class Player;

// An avatar frame's picture, loaded by address. Until it arrives the loading object shows.
class FrameView : public engine::Component {
public:
    // An empty address shows nothing.
    void Initialize(const std::string& frameUrl);
    // The picture for an address arrived; only the remembered one is shown.
    void OnImageLoaded(const std::string& url, std::shared_ptr<const engine::Texture2D> picture);
    const std::string& LoadedUrl() const { return loadedUrl; }

    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::UITexture> texture;

private:
    std::string loadedUrl;
};

// One reward: a frame with its label, or a picture chosen by the context's "Icon" with the headline text.
class SingleRewardView : public engine::Component {
public:
    void Initialize(const RewardDictionary& reward, const Json& context, const std::string& framesServer);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> imageParent;
    std::vector<engine::TemplatePtr> localPrefabs;
    engine::Ref<engine::UILabel> rewardLabel;
    engine::Ref<FrameView> frameView;
    std::string frameServer;
};

// Several rewards in rows (coins, bingo chips, power-ups, frame) with separators between them.
class MultiRewardView : public engine::Component {
public:
    void Initialize(const RewardDictionary& reward, const Json& context, const std::string& framesServer);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> coins, bingos, powerups, frame;
    engine::Ref<engine::GameObject> coinsLine, bingosLine, powerupsLine;
    engine::Ref<engine::UILabel> coinsLabel, bingosLabel, powerupsLabel, frameLabel;
    engine::Ref<engine::UIGrid> grid;
    engine::Ref<FrameView> frameView;
    std::string frameServer;
};

class PurchaseSuccessfulPopupView : public PopupView {
public:
    engine::Event<> ContinueClicked;
    engine::Event<> SpinClicked;
    engine::Event<> CollectClicked;

    // One entry: the single view; several: the multi view (the single one hidden).
    void Setup(const RewardDictionary& reward, const Json& context, const std::string& framesServer);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> continueButton;
    engine::Ref<engine::UIButton> spinButton;
    engine::Ref<SingleRewardView> singleRewardView;
    engine::Ref<MultiRewardView> multiRewardView;
    std::vector<engine::Ref<engine::UILabel>> sectorLabels;
    engine::Ref<engine::UIButton> collectButton;
    engine::Ref<RewardView> rewardView;
    RewardDictionary initialReward;
    Json context;

protected:
    void Awake() override;
};

// After a purchase: what was bought, then for coins, bingo chips or power-ups bought with real money
// a mini wheel whose one spin grants a bonus on top. The same popup, made from its own template, is
// the "purchase restored" popup.
class PurchaseSuccessfulPopupController : public AnimatedPopupController {
public:
    // The animator trigger that brings the mini wheel.
    static int ShowMiniWheelHash();

    void Setup(const RewardDictionary& reward, const std::optional<std::string>& product, const Json& context,
               Player* player, const FramesConfig* framesConfig);

    // Whether Continue offers the wheel: a store product, and not a frame alone, daubs alone, keys or
    // extra times.
    bool CanSpin() const;
    // truncate(value × multiplier + 0.5) in single precision, at least 1.
    static std::int32_t Bonus(std::int32_t value, float multiplier);
    const std::optional<Sector>& SpunSector() const { return spun; }

    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    void View_ContinueClicked();
    void View_SpinClicked();
    void View_CollectClicked();
    PurchaseSuccessfulPopupView* View();

    RewardDictionary reward;
    std::optional<std::string> product;
    Json context;
    std::vector<Sector> sectors;
    engine::Ref<PurchaseSuccessfulPopupView> view;
    engine::Ref<Player> player;
    std::string framesServer;
    std::optional<Sector> spun;
    engine::Subscription continueClicked, spinClicked, collectClicked;
};
