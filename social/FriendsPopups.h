/*
 * These types put the friends list with its invitations, the player search, a friend's statistics
 * and the sending of a gift on screen. Each popup is split into a view, which exposes events and
 * holds the widgets, and a controller, which gets its services through Setup and holds the view.
 * List rows are split again: an item carries the friend, while a pooled view carries the widgets.
 * Row events gain detail on the way up: the row view's carry nothing, the item's carry the item,
 * and the scroll view's carry the FriendPtr that the controllers work with.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "player/DailyPrizes.h"
#include "social/FriendsList.h"
#include "social/GiftsList.h"
#include "ui/Pool.h"
#include "ui/PlayerStatisticsView.h"
#include "ui/PoolableScrollView.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
class UIButton;
class UIDragScrollView;
class UIInput;
class UILabel;
class UIProgressBar;
class UITable;
class UIWidget;
}  // namespace engine
// These classes are used here only through pointers, references and smart handles, so forward
// declarations are enough. A source file that calls into one of them needs its full header.
class AvatarController;
class IAnalyticHelper;
class ImageLoadersQueue;
class IPlayerData;
class ITimeProvider;
class LevelsConfig;
class LoadingScreen;
class PlayFabManager;
class PopupsManager;
class SocialConfig;
class TimerController;

// ----- friend rows -----

// The pooled look of one friend row.
class FriendItemView : public PoolableObject {
public:
    // Carries no argument, because the view is only the current look of a row. A receiver gets the
    // friend from Model() or from the item that owns the view.
    engine::Event<> Clicked;

    // The drag state comes in together with the friend, because a pooled view may still have the
    // settings of the row it served before.
    void Initialize(ImageLoadersQueue* loader, const FriendPtr& entry, bool scrollEnabled);
    void EnableDrag(bool enabled);
    void Free() override;
    // Returns a reference to the member, so it follows the view when that is bound to another
    // friend. Copy the FriendPtr to keep it beyond the current use.
    const FriendPtr& Model() const { return model; }

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> button;
    engine::Ref<engine::UILabel> levelLabel;
    engine::Ref<AvatarController> avatar;
    engine::Ref<engine::UILabel> nameLabel;
    engine::Ref<engine::GameObject> nameObject;
    // A row can have several drag handlers, one for each widget that takes touches. They have to
    // be switched together, or part of the row would still drag the list.
    std::vector<engine::Ref<engine::UIDragScrollView>> dragScrollViews;
    engine::Ref<engine::GameObject> facebookIcon;

protected:
    void Start() override;

    FriendPtr model;
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
};

// An invitation row's look: the friend row with accept and decline buttons and a separator.
class InvitationItemView : public FriendItemView {
public:
    // Separate from Clicked, which is inherited, so that answering an invitation and opening the
    // sender's profile stay different actions.
    engine::Event<> AcceptButtonClicked;
    engine::Event<> DeclineButtonClicked;

    void SetLine(bool visible);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> acceptButton;
    engine::Ref<engine::UIButton> declineButton;
    engine::Ref<engine::GameObject> line;

protected:
    void Start() override;
};

// The lasting half of a row: it keeps the friend and the row's settings while views come from the
// pool and go back to it. State that must survive FreeView belongs here and not in the view.
class FriendItem : public ScrollItem<FriendItemView, FriendPtr> {
public:
    engine::Event<FriendItem&> Clicked;

    // The pool is held weakly, so a row does not keep it alive, and the pool has to be locked and
    // checked before each use.
    void Initialize(engine::TemplatePtr viewTemplate, std::weak_ptr<Pool> pool, ImageLoadersQueue* loader,
                    FriendPtr entry);
    void EnableScroll(bool enabled);
    // Gives the text that a filter is compared with. It comes from the item, so a row can be
    // matched even while it has no view.
    std::string GetNameForSearching() override;
    void FreeView() override;

protected:
    void InitializeView(FriendItemView& view) override;

    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    // Remembered in the item because a row without a view has nothing to apply it to;
    // FriendItemView::Initialize takes the value when a view is bound.
    bool scrollEnabled = true;
    // Belongs to the view bound at the moment. Views are reused, so a connection that outlived
    // FreeView would report clicks on another friend's row as clicks on this one.
    engine::Subscription viewClicked;
};

// Adds the two answers and the separator to a friend row. The separator flag is kept in the item
// for the same reason as the scroll flag: the view may be absent when it changes.
class InvitationItem : public FriendItem {
public:
    engine::Event<InvitationItem&> AcceptButtonClicked;
    engine::Event<InvitationItem&> DeclineButtonClicked;

    bool HasLine() const { return hasLine; }
    void SetHasLine(bool value);
    void FreeView() override;

protected:
    // Receives the base view type, while the accept and decline buttons and SetLine exist only in
    // InvitationItemView. The row template therefore has to carry an InvitationItemView, although
    // the template arguments of the scroll view do not enforce it.
    void InitializeView(FriendItemView& view) override;

private:
    bool hasLine = true;
    // One connection for each button of the bound view, with the same lifetime as viewClicked in
    // the base class.
    engine::Subscription accepted, declined;
};

class FriendsScrollView : public PoolableScrollView<FriendItem, FriendItemView, FriendPtr> {
public:
    engine::Event<FriendPtr> Clicked;

    void EnableScroll(bool isPossibleToScroll) override;
    void Reflect(engine::Fields& f);

    engine::Ref<ImageLoadersQueue> imageLoadersQueue;

protected:
    // Called with the item and its friend, this is the place where the list passes on what
    // FriendItem::Initialize needs besides them, such as the image loader.
    void InitializeItem(FriendItem& item, FriendPtr model) override;
};

// The invitations: rows with accept and decline, a background as tall as the visible rows.
class InvitationsScrollView : public PoolableScrollView<InvitationItem, FriendItemView, FriendPtr> {
public:
    engine::Event<FriendPtr> Clicked;
    engine::Event<FriendPtr> Accepted;
    engine::Event<FriendPtr> Declined;

    // Adding, removing and filtering are all overridden because each can change which rows are
    // visible, and both the background height and the last separator depend on that.
    InvitationItem* AddItem(FriendPtr model) override;
    std::vector<InvitationItem*> AddItems(const std::vector<FriendPtr>& models) override;
    void RemoveItem(const FriendPtr& model) override;
    void ApplyFilter(const std::optional<std::string>& filter) override;
    void EnableScroll(bool isPossibleToScroll) override;
    // After the visible rows changed: the background as tall as they are, and their separators.
    void Resize();
    void ResizeBackground();
    // Every visible row but the last shows its separator; hidden rows keep theirs.
    void UpdateLines();
    void Reflect(engine::Fields& f);

    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    engine::Ref<engine::GameObject> backgroundObject;
    engine::Ref<engine::UIWidget> background;
    // The background size that one row accounts for. It is 0 until set, and with 0 the background
    // could not grow with the number of rows.
    int oneItemBackgroundSize = 0;

protected:
    void InitializeItem(InvitationItem& item, FriendPtr model) override;

private:
    // Builds a fresh list of plain pointers on each call. They don't own the items, so use the
    // result at once and don't keep it across a removal.
    std::vector<InvitationItem*> VisibleItems() const;
};

// Shown instead of the lists when there is nobody to show.
class NoFriendsView : public engine::Component {
public:
    engine::Event<> AddFriendsButtonClicked;
    void Reflect(engine::Fields& f);
    engine::Ref<engine::UIButton> addFriendButton;

protected:
    void Start() override;
};

// ----- the friends popup -----

class FriendsPopupView : public PopupView {
public:
    engine::Event<> AddFriendsButtonClicked;

    // The four accessors return references, so a subscriber connects to the event that is really
    // raised. A returned copy would take the connection with it and stay silent.
    engine::Event<FriendPtr>& FriendClicked();
    engine::Event<FriendPtr>& InvitationClicked();
    engine::Event<FriendPtr>& InvitationAccepted();
    engine::Event<FriendPtr>& InvitationDeclined();

    // Friends and invitations come as two lists because they go to two scroll views with different
    // rows and different events.
    void CreateFriends(const std::vector<FriendPtr>& friends, const std::vector<FriendPtr>& invitations);
    void AddFriend(const FriendPtr& entry);
    void RemoveFriend(const FriendPtr& entry);
    // Apart from RemoveFriend because the same person may be in either list. Moving someone from
    // the invitations to the friends takes this call and AddFriend.
    void RemoveInvitation(const FriendPtr& entry);
    // Takes plain text, while the invitations list takes an optional, in which no filter is a
    // state of its own and differs from a filter with text.
    void ApplyFilter(const std::string& text);
    // The invitations' background changes height with its rows, so the layout around it has to be
    // renewed after rows are added, removed or filtered.
    void RepositionTable();
    bool IsActive() const;
    void SetIsActive(bool value);

    void Reflect(engine::Fields& f);

    engine::Ref<FriendsScrollView> friendsScrollView;
    engine::Ref<InvitationsScrollView> invitationsScrollView;
    engine::Ref<engine::UIInput> searchInput;
    engine::Ref<engine::UIButton> clearSearchFilterButton;
    engine::Ref<engine::UITable> friendsTable;
    engine::Ref<engine::UIButton> addFriendsButton;
    engine::Ref<engine::GameObject> friendsCenter;

protected:
    void Start() override;

private:
    engine::Event<FriendPtr> noFriends;
};

// Connects the friends list service with the popup, and chooses between the lists, the view for
// nobody to show and the waiting state.
class FriendsPopupController : public AnimatedPopupController {
public:
    // Has to run before anything that uses the services: friendsList and analytic are null until
    // then. Both are plain pointers that do not keep their objects alive, so these must outlive
    // the popup.
    void Setup(PlayFabManager* playFabManager, PopupsManager* popupsManager, FriendsList* friendsList,
               LoadingScreen* loadingScreen, IAnalyticHelper* analytic);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> loading;
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    engine::Ref<NoFriendsView> noFriendsView;
    engine::Ref<FriendsPopupView> view;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // The flag tells whether the refresh succeeded, as in FriendsList::UpdatedFromServer. A failed
    // refresh brings no new data to show.
    void OnUpdated(bool result);
    void ShowProfile(const FriendPtr& entry, bool isInvite);
    void CheckNoFriends();
    void ShowLists();
    void ShowWaitView();
    void HideWaitView();

    engine::Ref<PlayFabManager> playFabManager;
    engine::Ref<PopupsManager> popupsManager;
    FriendsList* friendsList = nullptr;
    engine::Ref<LoadingScreen> loadingScreen;
    IAnalyticHelper* analytic = nullptr;
    // The connections are stored in the controller because the services they lead to live longer
    // than the popup; a handler called after OnDestroy would work on a closed popup.
    std::vector<engine::Subscription> subscriptions;
    // Kept out of the vector so that it can be replaced or dropped alone, without touching the
    // connections that last as long as the popup.
    engine::Subscription updated;
};

// ----- the add-friends popup -----

// A found player: a friend row with an add button.
class FriendPreview : public FriendItemView {
public:
    engine::Event<> AddFriendButtonClicked;
    void Reflect(engine::Fields& f);
    engine::Ref<engine::UIButton> addFriendButton;

protected:
    void Start() override;
};

class AddFriendsPopupView : public PopupView {
public:
    // Carries the text to look up, so the controller doesn't have to read the input widget.
    engine::Event<std::string> SearchUserClicked;
    engine::Event<> ShareButtonClicked;
    engine::Event<> FacebookButtonClicked;
    engine::Event<> CopyToClipboardButtonClicked;

    // The button sits in the preview row, so its event is passed out by reference instead of being
    // declared a second time here.
    engine::Event<>& AddFriendButtonClicked();

    void Initialize(const std::string& playfabId, int powerupsReward);
    void ShowError(const std::string& text);
    void ShowMessage();
    void ShowFriendData(const FriendPtr& entry, ImageLoadersQueue* loader);
    void HideFriendData();
    void CheckFacebookButton();
    // Lets the controller ask whether an error is on display without keeping a second copy of that
    // state.
    bool InErrorState() const { return inErrorState; }

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIInput> newFriendInput;
    engine::Ref<engine::UIButton> searchUserButton, shareButton, facebookButton;
    engine::Ref<FriendPreview> friendPreview;
    engine::Ref<engine::UILabel> playfabIdLabel;
    engine::Ref<engine::UIButton> copyToClipboardButton;
    engine::Ref<engine::UILabel> messageLabel, errorMessageLabel, powerupsRewardLabel;
    engine::Vector3 shareButtonPosition;

protected:
    void Start() override;

private:
    bool inErrorState = false;
    engine::Event<> noPreview;
};

class AddFriendsPopupController : public AnimatedPopupController {
public:
    static constexpr const char* OWN_USER_ID_ERROR =
        "Oopsie, looks like you just entered your own User ID. Make sure to ask your friend for their User ID instead.";
    static constexpr const char* EMPTY_USER_ID_ERROR =
        "Find players with their User ID. Once found, you can send them a request and add them as friends.";
    // The escape is a typographic apostrophe. In UTF-8 it takes three bytes, so the byte length of
    // this text is greater than its number of characters.
    static constexpr const char* WRONG_USER_ID_ERROR =
        "We didn\u2019t find the player with the User ID you entered. Please check the User ID.";
    static constexpr const char* ALREADY_FRIENDS_ERROR = "You are already friends.";

    // The sender's name is copied and the config is shared, so both stay valid by themselves. The
    // friends list and the analytics helper are plain pointers and must outlive the popup.
    void Setup(PlayFabManager* playFabManager, FriendsList* friendsList, const std::string& senderName,
               PopupsManager* popupsManager, std::shared_ptr<const SocialConfig> socialConfig,
               ImageLoadersQueue* imageLoadersQueue, IAnalyticHelper* analyticHelper, LoadingScreen* loadingScreen);
    void Reflect(engine::Fields& f);

    engine::Ref<AddFriendsPopupView> view;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Search(const std::string& text);
    // The shown text and the key are separate arguments, so a text can be reworded without
    // changing the key.
    void ShowSearchError(const std::string& message, const std::string& key);
    void Share();
    void FacebookInvite();
    // Takes no argument, so it depends on what the last search left in the members. A stale result
    // there would send the request to a player who is no longer on screen.
    void AddFound();
    void ShowWaitView();
    void HideWaitView();

    engine::Ref<PlayFabManager> playFabManager;
    engine::Ref<PopupsManager> popupsManager;
    std::shared_ptr<const SocialConfig> socialConfig;
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    FriendPtr lastFriendData;
    std::string playFabId;
    IAnalyticHelper* analyticHelper = nullptr;
    engine::Ref<LoadingScreen> loadingScreen;
    FriendsList* friendsList = nullptr;
    std::string senderName;
    std::string lastPlayFabId;
    std::vector<engine::Subscription> subscriptions;
    // A shared_ptr<void> keeps an object alive and still destroys it correctly, because the
    // deleter is fixed when the pointer is created. The header thus doesn't have to name the type.
    std::shared_ptr<void> share;
};

// ----- the friend info popup -----

class FriendInfoPopupView : public PlayerStatisticsView {
public:
    engine::Event<> CopyToClipboardButtonClicked;
    engine::Event<> RemoveFriendButtonClicked;

    void Setup(std::shared_ptr<IPlayerData> player, const std::string& playFabId, bool canRemoveFriend,
               const LevelsConfig* levelsConfig, bool isGameSupportVIP);
    // Virtual so that a skin can change how the two numbers are written, while callers keep using
    // the base type.
    virtual void SetupCollectionsCompleted(int count, int total);
    int GetCompletedRoomsCount() const;
    // The remove button shows only for a friend the player may remove.
    void EnableRemoveFriendButton(bool enabled);

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UILabel> userNameLabel;
    engine::Ref<AvatarController> avatar;
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    engine::Ref<engine::UIButton> removeFriendButton, copyToClipboardButton;

protected:
    void Start() override;

private:
    void SetupUI();

    std::shared_ptr<IPlayerData> player;
};

// The second skin writes the completed collections out of the started ones.
class FriendInfoPopupViewVerdane : public FriendInfoPopupView {
public:
    void SetupCollectionsCompleted(int count, int total) override;
};

class FriendInfoPopupController : public AnimatedPopupController {
public:
    // Takes two records of the same person: the extended info supplies the statistics to show, and
    // the FriendPtr is the entry that the friends list knows and can remove.
    void Setup(std::shared_ptr<IPlayerData> friendExtendedInfo, FriendPtr friendData, bool canRemoveFriend,
               const LevelsConfig* levelsConfig, bool isGameSupportVIP, FriendsList* friendsList,
               LoadingScreen* loadingScreen, IAnalyticHelper* analyticHelper);
    void Reflect(engine::Fields& f);

    engine::Ref<FriendInfoPopupView> view;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Removed();

    FriendsList* friendsList = nullptr;
    FriendPtr friendData;
    engine::Ref<LoadingScreen> loadingScreen;
    IAnalyticHelper* analyticHelper = nullptr;
    std::vector<engine::Subscription> subscriptions;
};

// ----- the friend help-request popup -----

// A friend as a gift's addressee: whether chosen, and from when each kind may be sent again.
struct SendingGiftModel {
    FriendPtr FriendData;
    bool Selected = false;
    // A moment, not a duration, in the same unit as the now given to the methods below. With 0 the
    // friend is free at any time that isn't negative.
    std::int64_t BingoGiftsAvailableTime = 0;
    std::int64_t PowerupsGiftsAvailableTime = 0;

    // The end of the cooldown is exclusive: with an available time of 1000, now = 999 is still
    // cooling down and now = 1000 is not. GiftsList::CanSendGift draws the line at the same point.
    bool GetBingoGiftsCooldown(std::int64_t now) const { return now < BingoGiftsAvailableTime; }
    bool GetPowerupsGiftsCooldown(std::int64_t now) const { return now < PowerupsGiftsAvailableTime; }
    // Throws std::out_of_range ("giftMode") for a mode that names no kind.
    bool GetCooldown(GiftMode mode, std::int64_t now) const;
    std::int64_t GetNextTime(GiftMode mode) const;
};

class FriendHelpRequestPopupView : public PopupView {
public:
    static constexpr const char* BINGOS = "Bingos";
    static constexpr const char* POWERUPS = "Powerups";

    engine::Event<> SendButtonClicked;

    void Initialize(std::shared_ptr<SendingGiftModel> model, GiftMode giftMode, ITimeProvider* timeProvider,
                    std::shared_ptr<const SocialConfig> socialConfig);
    bool IsButtonEnabled() const { return buttonEnabled; }
    // Declared here and defined in the source file, because timerController is a unique_ptr to a
    // type that is only forward-declared. Deleting it needs the complete class.
    ~FriendHelpRequestPopupView() override;

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UILabel> userNameLabel;
    engine::Ref<AvatarController> avatar;
    engine::Ref<engine::GameObject> facebookIcon;
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    engine::Ref<engine::GameObject> bingosView, powerupsView;
    // Two groups of objects, one for each look of the button. Exactly one group should be visible,
    // so both change in the same step.
    std::vector<engine::Ref<engine::GameObject>> buttonEnabledState, buttonDisabledState;
    engine::Ref<engine::UIButton> sendButton;
    engine::Ref<engine::UILabel> timerLabel, textLabel, bingosRewardLabel, boostersRewardLabel;

protected:
    void Start() override;

private:
    void SetupUI();
    void UpdateButton();
    void ShowButtonState(bool enabled);

    // Shared with the code that built it, so a change to the model is seen on both sides.
    std::shared_ptr<SendingGiftModel> sendingGiftData;
    GiftMode giftMode = GiftMode::Bingos;
    ITimeProvider* timeProvider = nullptr;
    std::unique_ptr<TimerController> timerController;
    // Declared after timerController on purpose: members are destroyed in reverse order, so this
    // connection goes while the timer it belongs to still exists.
    engine::Subscription timerStopped;
    std::shared_ptr<const SocialConfig> socialConfig;
    // Starts as false, so the button counts as disabled until the cooldown has been looked at.
    bool buttonEnabled = false;
};

class FriendHelpRequestPopupController : public AnimatedPopupController {
public:
    void Setup(FriendPtr friendData, const std::string& playerName, GiftsList* giftsList, GiftMode giftMode,
               ITimeProvider* timeProvider, LoadingScreen* loadingScreen, PopupsManager* popupsManager,
               IAnalyticHelper* analytic);
    // Static, as it needs only the friend and the gifts list: the model can be built before a
    // controller has been set up.
    static std::shared_ptr<SendingGiftModel> CreateModel(const FriendPtr& friendData, const GiftsList& giftsList);
    // Works from a friend's id, the times of the last gifts and the cooldown, the same inputs as
    // GiftsList::GetNextSendTime. There, a gift sent at 1000 with a cooldown of 600 gives 1600.
    static std::int64_t GetNextAvailableTime(const std::string& id, const std::map<std::string, std::int64_t>& sent,
                                             std::int64_t cooldown);
    void Reflect(engine::Fields& f);

    engine::Ref<FriendHelpRequestPopupView> view;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Send();

    FriendPtr friendData;
    GiftsList* giftsList = nullptr;
    GiftMode giftMode = GiftMode::Bingos;
    std::string playerName;
    // GiftsList returns the very object it was given in GiftsSent or GiftsSentError. Comparing it
    // with this pointer tells the popup's own request from one sent elsewhere.
    GiftsList::SendingGiftsParamsPtr lastGiftsParams;
    engine::Ref<LoadingScreen> loadingScreen;
    engine::Ref<PopupsManager> popupsManager;
    IAnalyticHelper* analytic = nullptr;
    std::vector<engine::Subscription> subscriptions;
};

// The kinds of the friends popups, for templates.
void RegisterFriendsPopupComponents();
