#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/ApplicationModes.h"
#include "core/config/OfferData.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "monetization/OfferItem.h"

namespace engine {
class Fields;
class UITable;
}  // namespace engine
class AssetBundlesLoadersQueue;
class DailyTaskIconController;
class DailyTasksManager;
class FriendsList;
class GiftsList;
class ITimeProvider;
class OffersConfiguration;
class OffersManager;
class PopupsManager;
class TimerController;
class VIPManager;

// A button of the lobby's column that can be on or off; the column lays itself out again on a change.
class LobbyAdditionalButtonController : public engine::Component {
public:
    engine::Event<> StateChanged;
    bool State() const { return state; }
    void SetState(bool value);
    void Reflect(engine::Fields& f);

private:
    bool state = false;
};

// The offer button: on while the offers engine has an offer for the lobby's sale place with a lobby
// icon, showing that icon from its bundle. It checks again at the configured interval while off,
// when the offer expires and after every offer.
class SaleButton : public LobbyAdditionalButtonController {
public:
    engine::Ref<AssetBundlesLoadersQueue> assetBundlesLoadersQueue;
    engine::Ref<engine::GameObject> offerButtonAnchor;
    int depth = 0;

    void Initialize(OffersManager* offers, const OffersConfiguration& offersConfiguration);
    void UpdateTags(const OffersConfiguration& offersConfiguration);
    // One look at the offers engine; false when there is no offer to show.
    bool CheckButton();
    const std::optional<PrefabData>& Icon() const { return icon; }
    void Reflect(engine::Fields& f);

protected:
    void OnDestroy() override;

private:
    engine::Routine Poll(float interval);
    engine::Routine CheckAfter(float seconds);
    void IconLoaded(const std::string& url);
    void CheckOfferExpirationTime(const OfferItem& offer);
    void DestroyButton();
    void Clicked();

    engine::Ref<OffersManager> offersManager;
    std::optional<PrefabData> icon;
    engine::Ref<engine::GameObject> iconObject;
    std::optional<OfferItem> lastOffer;
    float interval = 5;
    engine::Subscription loaded, offerFinished;
};

// The friends popup, with a badge of pending friend requests.
class FriendsButton : public engine::Component {
public:
    engine::Ref<engine::UIButton> friendsButton;
    engine::Ref<engine::UILabel> badgeLabel;
    engine::Ref<engine::GameObject> badge;
    engine::Ref<engine::GameObject> view;

    void Initialize(PopupsManager* popupsManager, FriendsList* friendsList, FriendsMode friendsMode);
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void UpdateBadge();

    engine::Ref<PopupsManager> popupsManager;
    FriendsList* friendsList = nullptr;
    engine::Subscription changed, connected;
};

// The gift centre on its claim tab, with a badge of claimable gifts or a countdown to the next one.
class GiftsButton : public engine::Component {
public:
    engine::Ref<engine::UIButton> button;
    engine::Ref<engine::UILabel> badgeLabel;
    engine::Ref<engine::GameObject> badge;
    engine::Ref<engine::UILabel> timer;
    engine::Ref<engine::GameObject> view;

    GiftsButton();
    ~GiftsButton() override;
    void Initialize(PopupsManager* popupsManager, FriendsList* friendsList, GiftsList* giftsList,
                    std::shared_ptr<ITimeProvider> timeProvider, VIPManager* vipManager, FriendsMode friendsMode);
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void InitializeTimer();
    void UpdateBadge();

    engine::Ref<PopupsManager> popupsManager;
    FriendsList* friendsList = nullptr;
    GiftsList* giftsList = nullptr;
    std::shared_ptr<ITimeProvider> timeProvider;
    engine::Ref<VIPManager> vipManager;
    std::unique_ptr<TimerController> timerController;
    bool pendingStart = false;
    bool initialized = false;
    engine::Subscription changed, connected, timerStopped;
};

// The quest button: there is no quest in this game, so it switches itself off.
class QuestButtonController : public LobbyAdditionalButtonController {
public:
    engine::Ref<engine::GameObject> imageParent;
    engine::Ref<engine::GameObject> loading;
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    engine::Ref<engine::UIButton> button;
    int iconDepth = 20;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

// The lobby's column of additional buttons.
class LobbyAdditionalButtons : public engine::Component {
public:
    engine::Ref<SaleButton> saleButton;
    engine::Ref<DailyTaskIconController> dailyTaskIcon;
    engine::Ref<FriendsButton> friendsButton;
    engine::Ref<GiftsButton> giftsButton;
    engine::Ref<LobbyAdditionalButtonController> questButton;
    engine::Ref<engine::UITable> table;

    void Initialize(OffersManager* offersManager, const OffersConfiguration& offersConfig,
                    DailyTasksManager* dailyTasksManager, PopupsManager* popupsManager, FriendsList* friendsList,
                    GiftsList* giftsList, std::shared_ptr<ITimeProvider> timeProvider, VIPManager* vipManager,
                    FriendsMode mode);
    virtual void Reposition();
    void Reflect(engine::Fields& f);

private:
    engine::Subscription saleChanged, questChanged;
};

// The column as places from the top, closing up when the sale button is off.
class ScalableLobbyAdditionalButtons : public LobbyAdditionalButtons {
public:
    // Top to bottom; the first is the sale button's.
    std::vector<engine::Ref<engine::GameObject>> items;
    float itemHeight = 0;
    float itemStartPosition = 0;
    float itemsScale = 1;

    void Reposition() override;
    void Reflect(engine::Fields& f);
};

void RegisterLobbyButtonComponents();
