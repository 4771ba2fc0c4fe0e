/*
 * Declares the gifts popup: a controller, its view with three switchable tabs (claim, send,
 * request), and the rows and buttons those tabs are built from. The popup controller's Setup
 * receives the services, and each tab controller has its own Setup or Initialize that must fill
 * its fields before its actions are used. User input travels upward as events, from pooled row
 * views through row items to lists and then controllers, while data travels downward through
 * Initialize calls. Rows are split into a long-lived item and a pooled view, so lasting state
 * belongs in the item or the model. The tab controllers share no base beyond the engine component,
 * but each has an Error event without arguments, the same shape as the popup's HandleError.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/SocialConfig.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "social/FriendsPopups.h"
#include "social/GiftsList.h"
#include "ui/GiftPopupMode.h"
#include "ui/PoolableScrollView.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
class Shader;
class UIButton;
class UIDragScrollView;
class UILabel;
class UIScrollView;
class UITable;
class UIToggle;
class UITweener;
}  // namespace engine
// These types are used here through pointers, references and smart handles alone, so a forward
// declaration is enough. Source that calls into them or destroys them through a unique_ptr needs
// the full definitions.
class AvatarController;
class BingoResourcesManager;
class IAnalyticHelper;
class ImageLoadersQueue;
class ITimeProvider;
class LoadingScreen;
class PlayFabManager;
class PopupsManager;
class ShareDynamicLinksHelper;
class TimerController;
class IRewardHelper;

// ----- invitation rewards -----

class InvitationRewardItemView : public PoolableObject {
public:
    // Carries no argument because the view is a reusable shell; the row item that currently uses
    // the view is what gives the click its meaning.
    engine::Event<> AcceptButtonClicked;

    // The template's "{@Name}" becomes the friend's name (empty when there is none).
    void Initialize(ImageLoadersQueue* loader, const FriendPtr& entry, const std::string& textTemplate);
    void Free() override;
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> acceptButton;
    engine::Ref<engine::UILabel> levelLabel;
    engine::Ref<AvatarController> avatar;
    engine::Ref<engine::UILabel> textLabel;

protected:
    void Start() override;

private:
    FriendPtr model;
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
};

// The lasting half of an invitation row. It keeps what a view needs, so a view handed over by the
// pool can be filled again at any time through InitializeView.
class InvitationRewardItem : public ScrollItem<InvitationRewardItemView, FriendPtr> {
public:
    // Passes the row itself, so one handler in the list can serve many rows and still tell which
    // friend was accepted.
    engine::Event<InvitationRewardItem&> AcceptButtonClicked;

    // The pool comes as a weak pointer, so this argument does not keep it alive; it has to be
    // locked and checked before use, since the pool may be gone already. The text template is
    // taken by value, which gives each row its own copy.
    void Initialize(engine::TemplatePtr viewTemplate, std::weak_ptr<Pool> pool, ImageLoadersQueue* loader,
                    FriendPtr entry, std::string textTemplate);
    void FreeView() override;

protected:
    void InitializeView(InvitationRewardItemView& view) override;

private:
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    std::string itemTextTemplate;
    // Declared last, so it is destroyed before the other fields of the item. It belongs to the
    // item rather than the view because a view can go back to the pool while the item lives on.
    engine::Subscription accepted;
};

class InvitationRewardsScrollView : public PoolableScrollView<InvitationRewardItem, InvitationRewardItemView, FriendPtr> {
public:
    // Hands out the friend instead of the row, so listeners outside the list need not hold on to
    // rows or pooled views.
    engine::Event<FriendPtr> Accepted;

    // The reward's placeholders are filled once for every row.
    void Initialize(const std::string& textTemplate, const RewardDictionary& reward);
    // Returns a reference to the stored string, so a later Initialize changes what the caller
    // sees. Copy it if the old text is still needed.
    const std::string& ItemTextTemplate() const { return itemTextTemplate; }
    // Deliberately does nothing: a request to switch scrolling on or off has no effect on this
    // list, whatever the base class would do with it.
    void EnableScroll(bool) override {}
    void Reflect(engine::Fields& f);

    engine::Ref<ImageLoadersQueue> imageLoadersQueue;

protected:
    void InitializeItem(InvitationRewardItem& item, FriendPtr model) override;

private:
    std::string itemTextTemplate;
};

// ----- claim tab -----

class ClaimGiftsButton : public engine::Component {
public:
    void Initialize(ITimeProvider* timeProvider, GiftsList* giftsList, GiftMode mode);
    void UpdateView();
    void StartTimer(std::int64_t nextTime);
    // Whether the enabled state shows.
    bool IsActive() const;
    // Defined in the source file because the unique_ptr to TimerController needs the complete type
    // to delete it, and here that type is only forward declared. Defaulting it inline would break
    // the build of files that lack the full type.
    ~ClaimGiftsButton() override;
    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> enabledState, disabledState;
    engine::Ref<engine::UIButton> button;
    engine::Ref<engine::UILabel> enabledStateLabel, disabledStateLabel;
    engine::Ref<engine::UITweener> disabledStateTimerTween;
    // The countdown's own label inside the disabled state, so "Claim N" stays readable above it; without
    // one the countdown runs unseen.
    engine::Ref<engine::UILabel> disabledStateTimerLabel;

private:
    std::unique_ptr<TimerController> timerController;
    // Declared after timerController, and members are destroyed in reverse order, so this
    // subscription goes before the timer it listens to. Keep the two in this order.
    engine::Subscription timerStopped;
    ITimeProvider* timeProvider = nullptr;
    GiftsList* giftsList = nullptr;
    GiftMode mode = GiftMode::Bingos;
};

class GiftsView : public engine::Component {
public:
    // The gifts are shared, not copied: a change made to the same object elsewhere is visible
    // through this view's pointer, but the label and items need a fresh UpdateView to show it.
    void Initialize(std::shared_ptr<Gifts> gifts, GiftsStringTemplates stringTemplates);
    void UpdateView();
    void ActivateItems(int count);
    // Static and built from its arguments alone, so the text can be made without a view or any
    // initialized state.
    static std::string GetText(const Gifts& gifts, const GiftsStringTemplates& templates);
    bool SendBack() const;
    // Null until Initialize has supplied the gifts, so check it before dereferencing.
    const std::shared_ptr<Gifts>& GiftsOfView() const { return gifts; }
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UILabel> textLabel;
    std::vector<engine::Ref<engine::GameObject>> items;
    engine::Ref<engine::UIToggle> sendBackToggle;
    // Shown while no gift of the kind waits (may be absent in a template).
    engine::Ref<engine::GameObject> emptyObject;

private:
    std::shared_ptr<Gifts> gifts;
    GiftsStringTemplates stringTemplates;
};

// The base for gifts that are claimed with one button. The click event says nothing about which
// gift it was, so listeners must subscribe per view instance.
class GiftFromGameView : public engine::Component {
public:
    engine::Event<> ClaimButtonClicked;

    void Activate(bool active);
    void Initialize(const RewardDictionary& reward, const std::string& textTemplate);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> claimButton;
    engine::Ref<engine::UILabel> textLabel;

protected:
    void Start() override;
};

class GiftFromVIPView : public GiftFromGameView {
public:
    // The compiler cannot check this path; if the resource is moved or renamed, the string has to
    // change with it.
    static constexpr const char* VIP_CLUB_ICON_RESOURCES_PATH = "Popups/VIP/GiftFromVIPIcon";

    // Hides the two-argument Initialize of the base class instead of overriding it. Calling
    // through a GiftFromGameView reference runs the base version, which knows nothing of the icon.
    void Initialize(BingoResourcesManager* resourcesManager, const RewardDictionary& reward,
                    const std::string& textTemplate);
    void CreateIcon(BingoResourcesManager* resourcesManager);
    // A call on this type picks this Reflect and not the one in GiftFromGameView, so the inherited
    // button and label need to be covered from here as well.
    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> iconParent;
    engine::Ref<engine::GameObject> icon;
};

// An invitation's gift: the game's gift view with the friend's avatar beside it.
class GiftForInvitationView : public GiftFromGameView {
public:
    // The inherited Initialize takes no friend, so whoever fills this view has to set up the
    // avatar separately through this public reference.
    engine::Ref<AvatarController> avatar;
    void Reflect(engine::Fields& f);
};

class ClaimingGiftsTabController : public engine::Component {
public:
    engine::Event<> Error;
    engine::Event<> SendButtonClicked;
    engine::Event<> AddFriendsButtonClicked;

    // Must run before the claim methods, because the raw pointers below are null until then. The
    // player name and the VIP flag are stored as copies, so a change in membership is not seen
    // until Setup runs again. The config is shared and read-only.
    void Setup(PlayFabManager* playFabManager, LoadingScreen* loadingScreen, std::shared_ptr<IRewardHelper> rewardHelper,
               std::shared_ptr<const SocialConfig> giftsConfig, PopupsManager* popupsManager,
               const std::string& playerName, ITimeProvider* timeProvider, GiftsList* giftsList,
               IAnalyticHelper* analytic, bool inVipClub, BingoResourcesManager* resourcesManager);
    // The claim entries of a kind: none when nothing can be claimed of it.
    std::optional<std::vector<GiftItemDTO>> GetGiftsIdsForClaim(GiftMode mode) const;
    void ClaimBingos();
    void ClaimPowerups();
    void ClaimAll();
    // Each kind is optional, so one call can claim either or both: two bingo entries together with
    // nullopt for power-ups describe a claim of bingos alone. An empty optional and an empty
    // vector are different values, so test for the optional first.
    void ClaimGifts(const std::optional<std::vector<GiftItemDTO>>& bingoGifts,
                    const std::optional<std::vector<GiftItemDTO>>& powerupsGifts);
    void Reflect(engine::Fields& f);

    engine::Ref<GiftsView> bingoGiftViews, powerupsGiftViews;
    engine::Ref<ClaimGiftsButton> claimBingosButton, claimPowerupsButton;
    engine::Ref<engine::UIButton> claimAllButton, addFriendsButton, sendButton;
    engine::Ref<GiftFromGameView> giftFromGameView;
    engine::Ref<GiftFromVIPView> giftFromVIPView;
    engine::Ref<InvitationRewardsScrollView> inviteRewardsScrollView, invitedRewardsScrollView;
    engine::Ref<engine::UIDragScrollView> mainViewDragScrollView;
    engine::Ref<engine::UIScrollView> scrollView;
    engine::Ref<engine::UITable> table;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void OnUpdated(bool result);
    void UpdateButtons();
    // Whether claim all would claim the kind: its button is enabled and a gift of it waits.
    bool IsClaimable(GiftMode mode) const;
    void ShowGameGift();
    void ShowVipGift();
    void Relayout();
    void AddReward(const RewardDictionary& reward, int multiplier, const std::string& source);
    void SendClaimedEvent(const std::string& name, const std::vector<GiftItemDTO>& entries);
    void ShowWaitView();
    void HideWaitView();

    engine::Ref<PlayFabManager> playFabManager;
    engine::Ref<LoadingScreen> loadingScreen;
    std::shared_ptr<IRewardHelper> rewardHelper;
    std::shared_ptr<const SocialConfig> giftsConfig;
    // Empty until a color has been stored, which lets code tell "not captured yet" from any real
    // color.
    std::optional<engine::Color> claimAllColor;
    engine::Ref<PopupsManager> popupsManager;
    std::string playerName;
    // These raw pointers do not keep their objects alive, so the time provider, gifts list and
    // analytics helper must outlive their use by this component.
    ITimeProvider* timeProvider = nullptr;
    GiftsList* giftsList = nullptr;
    IAnalyticHelper* analytic = nullptr;
    bool inVipClub = false;
    engine::Ref<BingoResourcesManager> resourcesManager;
    bool started = false;
    std::vector<engine::Subscription> subscriptions;
    // Kept apart from the vector, so this one subscription can be replaced or dropped without
    // touching the others.
    engine::Subscription updated;
};

// ----- request tab -----

class RequestingGiftsTabController : public engine::Component {
public:
    engine::Event<> Error;

    // The sender's id and name are copied into the component, so a later change of either needs
    // another call. The analytics helper is held as a raw pointer and has to outlive its use here.
    void Initialize(const std::string& senderId, const std::string& senderName,
                    std::shared_ptr<const SocialConfig> socialConfig, IAnalyticHelper* analyticHelper,
                    LoadingScreen* loadingScreen);
    void RequestBingos();
    void RequestPowerups();
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> requestBingosButton, requestPowerupsButton;

protected:
    void Start() override;

private:
    // The link settings are the only argument, so the two kinds of request can differ in the link
    // they pass while the sender and the loading screen come from the fields set by Initialize.
    void Share(const ShareLinkConfig& link);

    engine::Ref<LoadingScreen> loadingScreen;
    std::shared_ptr<const SocialConfig> socialConfig;
    IAnalyticHelper* analyticHelper = nullptr;
    std::string senderId, senderName;
    std::shared_ptr<ShareDynamicLinksHelper> share;
};

// ----- send tab -----

using SendingGiftModelPtr = std::shared_ptr<SendingGiftModel>;

class SendingGiftItemView : public PoolableObject {
public:
    // The reference points to a pooled view that may later show another friend. Use it during the
    // call, and keep Model() instead if the friend is needed afterwards.
    engine::Event<SendingGiftItemView&, bool> SelectionChanged;

    void Initialize(ImageLoadersQueue* loader, SendingGiftModelPtr model, bool enableDrag, GiftMode mode,
                    std::int64_t now);
    // Needs the kind as well as the time because a cooldown belongs to one kind of gift: the same
    // friend can be waiting for bingos and free for power-ups.
    void UpdateCooldownState(std::int64_t now, GiftMode mode);
    void UpdateTimer(std::int64_t now, GiftMode mode);
    void EnableDrag(bool enabled);
    void Free() override;
    // Returns the stored flag without looking at the clock. It starts as false and can be out of
    // date until the cooldown state is worked out again.
    bool InCooldown() const { return inCooldown; }
    const SendingGiftModelPtr& Model() const { return model; }
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIToggle> toggle;
    engine::Ref<engine::UILabel> levelLabel;
    engine::Ref<AvatarController> avatar;
    engine::Ref<engine::UILabel> nameLabel;
    engine::Ref<engine::GameObject> nameObject;
    std::vector<engine::Ref<engine::UIDragScrollView>> dragScrollViews;
    engine::Ref<engine::UILabel> coolDownTimerLabel;
    // The avatar's look out of and in a cooldown (by name in the template).
    std::shared_ptr<engine::Shader> textureShader, coolDownTextureShader;
    engine::Ref<engine::GameObject> facebookIcon;
    engine::Ref<engine::GameObject> flag;

protected:
    void Start() override;

private:
    SendingGiftModelPtr model;
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    bool inCooldown = false;
};

class SendingGiftItemController : public ScrollItem<SendingGiftItemView, SendingGiftModelPtr> {
public:
    void Initialize(engine::TemplatePtr viewTemplate, std::weak_ptr<Pool> pool, ImageLoadersQueue* loader,
                    SendingGiftModelPtr model, GiftMode mode, std::int64_t now);
    // Takes the kind but no time, while the view's cooldown check needs both, so the time has to
    // come from what the item already holds. UpdateTimer is the mirror case: it gets the time and
    // relies on the stored mode.
    void UpdateState(GiftMode mode);
    void UpdateTimer(std::int64_t now);
    void EnableScroll(bool enabled);
    std::string GetNameForSearching() override;
    std::int64_t Time() const { return time; }

protected:
    void InitializeView(SendingGiftItemView& view) override;

private:
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    // Remembered in the item because a row may have no view when scrolling is switched; the view's
    // Initialize takes the matching enableDrag flag when one is attached.
    bool scrollEnabled = true;
    GiftMode mode = GiftMode::Bingos;
    std::int64_t time = 0;
};

class GiftsScrollView : public PoolableScrollView<SendingGiftItemController, SendingGiftItemView, SendingGiftModelPtr> {
public:
    engine::Event<SendingGiftItemView&, bool> ItemSelectionChanged;
    // A plain public field: assigning it runs no code, so rows keep the state of the previous kind
    // until they are updated, for instance through UpdateAllItems.
    GiftMode CurrentMode = GiftMode::Bingos;

    void Initialize(ITimeProvider* timeProvider);
    SendingGiftItemController* AddItem(SendingGiftModelPtr model) override;
    std::vector<SendingGiftItemController*> AddItems(const std::vector<SendingGiftModelPtr>& models) override;
    void Clear() override;
    void EnableScroll(bool isPossibleToScroll) override;
    // The backend ids of the chosen friends out of their cooldown of the current kind, in list order.
    std::vector<std::string> GetSelectedFriends() const;
    void SelectAll(bool state);
    bool IsAllItemsSelected() const;
    void UpdateAllItems();
    void Reflect(engine::Fields& f);

    engine::Ref<ImageLoadersQueue> imageLoadersQueue;

protected:
    void InitializeItem(SendingGiftItemController& item, SendingGiftModelPtr model) override;
    void OnEnable() override;

private:
    // Static, with the list passed by value as a handle, so the routine has no raw this pointer to
    // carry from one step to the next.
    static engine::Routine Ticking(engine::Ref<GiftsScrollView> self);
    std::int64_t Now() const;

    ITimeProvider* timeProvider = nullptr;
    std::int64_t time = 0;
};

class SendingGiftsTabView : public engine::Component {
public:
    // Does not say which of the two send buttons was pressed, so the handler has to take the kind
    // from elsewhere, such as the list's CurrentMode.
    engine::Event<> SendGiftsButtonClicked;
    void Reflect(engine::Fields& f);

    engine::Ref<GiftsScrollView> giftsScrollView;
    engine::Ref<engine::UIButton> sendBingosButton, sendPowerupsButton;
    engine::Ref<engine::UIToggle> selectAllToggle;
    engine::Ref<engine::UIToggle> bingoModeToggle;
    // Shown while the list has no friend to send to (may be absent in a template).
    engine::Ref<engine::GameObject> noFriendsObject;
    void ShowNoFriends(bool show);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowModeButtons();
    engine::Subscription selectionChanged;
};

class SendingGiftsTabController : public engine::Component {
public:
    engine::Event<> Error;

    // The gifts list, friends list and analytics helper are stored as raw pointers that start as
    // null, so this must come before ActivateTab or SendGifts, and those objects must outlive
    // their use here.
    void Setup(GiftsList* giftsList, const std::string& playerName, FriendsList* friendsList,
               PopupsManager* popupsManager, ITimeProvider* timeProvider, LoadingScreen* loadingScreen,
               IAnalyticHelper* analytic);
    void ActivateTab();
    void SendGifts();
    // Exposes the live map, not a snapshot. Iteration follows the sorted ids rather than the order
    // of rows on screen, and the models are shared pointers, so a change made through them reaches
    // any row holding the same model.
    const std::map<std::string, SendingGiftModelPtr>& Models() const { return modelsByPlayfabId; }
    void Reflect(engine::Fields& f);

    engine::Ref<SendingGiftsTabView> view;
    engine::Ref<engine::UIToggle> tabToggle;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnFriendsUpdated(bool result);
    SendingGiftModelPtr CreateModel(const FriendPtr& entry);
    void AddRow(const FriendPtr& entry);
    void ResetTimes(const GiftsList::SendingGiftsParams& params);

    GiftsList* giftsList = nullptr;
    std::map<std::string, SendingGiftModelPtr> modelsByPlayfabId;
    FriendsList* friendsList = nullptr;
    engine::Ref<PopupsManager> popupsManager;
    std::string playerName;
    engine::Ref<LoadingScreen> loadingScreen;
    IAnalyticHelper* analytic = nullptr;
    // Starts empty, so it must be checked before it is dereferenced, for example to pass to
    // ResetTimes, which takes a reference.
    GiftsList::SendingGiftsParamsPtr lastGiftsParams;
    std::vector<engine::Subscription> subscriptions;
    engine::Subscription updated;
};

// ----- the popup -----

class GiftsPopupView : public PopupView {
public:
    // Throws std::out_of_range ("mode") for a value that names no tab.
    void SetMode(GiftPopupMode mode);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIToggle> claimToggle, sendToggle, requestToggle;
    // The tabs the switches show.
    engine::Ref<engine::GameObject> claimTab, sendTab, requestTab;

protected:
    void Awake() override;
};

class GiftsPopupController : public AnimatedPopupController {
public:
    // The claim and request tabs also need a SocialConfig, which is not among these parameters, so
    // it has to be obtained inside the method before those tabs are set up.
    void Setup(GiftPopupMode mode, PlayFabManager* playFabManager, BingoResourcesManager* resourcesManager,
               PopupsManager* popupsManager, GiftsList* giftsList, const std::string& playerName,
               LoadingScreen* loadingScreen, std::shared_ptr<IRewardHelper> rewardHelper, FriendsList* friendsList,
               ITimeProvider* timeProvider, IAnalyticHelper* analytic, bool inVipClub);
    // The check-internet-connection popup at once, and this popup gone without animation.
    void HandleError();
    void Reflect(engine::Fields& f);

    engine::Ref<ClaimingGiftsTabController> claimingGiftsTabController;
    engine::Ref<SendingGiftsTabController> sendingGiftsTabController;
    engine::Ref<RequestingGiftsTabController> requestingGiftsTabController;
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;

private:
    engine::Ref<PopupsManager> popupsManager;
    FriendsList* friendsList = nullptr;
    // Declared last, so these subscriptions are destroyed before the controller's other fields.
    std::vector<engine::Subscription> subscriptions;
};

void RegisterGiftsPopupComponents();
