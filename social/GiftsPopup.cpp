/*
 * Drives a gift popup with three tabs: one for claiming gifts and invitation rewards, one for
 * sending gifts to friends and one for sharing a request link. GiftsPopupController::Setup hands
 * the shared services to the tab controllers and then selects a tab; later, in Start, the claim
 * and send tabs ask their lists for server data and fill their views from the answer. Clicks
 * travel from pooled row views through row items and scroll views to the controllers, while
 * results come back through events on GiftsList and FriendsList. Callbacks hold engine::Ref
 * handles and check them, and a tab error closes the popup.
 */
#include "social/GiftsPopup.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "analytics/IBingoAnalytic.h"
#include "backend/ITimeProvider.h"
#include "backend/PlayFabManager.h"
#include "content/LoadersQueues.h"
#include "core/FormatUtility.h"
#include "core/LoadingScreen.h"
#include "core/RoutineUtility.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/Configuration.h"
#include "core/config/RewardUtility.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/template/Template.h"
#include "engine/ui/Texture.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UIToggle.h"
#include "progression/DailyTasksManager.h"
#include "social/ShareDynamicLinksHelper.h"
#include "ui/AvatarController.h"
#include "ui/PopupsManager.h"
#include "ui/TimerController.h"

namespace {

// Takes a null label so that callers can pass the result of a Ref's Get() straight in; a template
// that leaves a label out loses that text and nothing else.
void SetText(engine::UILabel* label, const std::string& text) {
    if (label) label->SetText(text);
}
void SetActive(engine::GameObject* o, bool active) {
    if (o) o->SetActive(active);
}
// Replaces each occurrence from left to right. The search resumes behind the inserted text, so a
// replacement that contains the placeholder itself is not expanded again and the loop ends.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    // An empty search string would match at each position and keep the loop below running forever.
    if (what.empty()) return text;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}
// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which a plain char can hold for non-ASCII bytes.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
// Wraps a raw clock pointer in a shared_ptr whose deleter does nothing, for an interface that
// wants shared ownership. The clock is not kept alive by it and has to outlive the holder. A null
// clock gives a null pointer.
std::shared_ptr<ITimeProvider> Borrowed(ITimeProvider* clock) {
    return clock ? std::shared_ptr<ITimeProvider>(clock, [](ITimeProvider*) {}) : nullptr;
}
// A shader named in the template; a name the game does not know yet comes with the content.
void ReflectShader(engine::Fields& f, const char* key, std::shared_ptr<engine::Shader>& shader) {
    // The current name is offered first, so the same call serves writing as well as reading. While
    // reading, the shader changes only if the key is present: an absent key keeps the old shader,
    // an empty name clears it.
    std::string name = shader ? shader->name : std::string();
    f.Value(key, name);
    if (f.reading() && f.Has(key)) shader = name.empty() ? nullptr : engine::Shader::Register(name);
}

}  // namespace

// ----- invitation rewards -----

void InvitationRewardItemView::Initialize(ImageLoadersQueue* loader, const FriendPtr& entry,
                                          const std::string& textTemplate) {
    imageLoadersQueue = loader;
    model = entry;
    // A null entry leaves the labels and avatar as they were, although the model has already been
    // replaced.
    if (!entry) return;
    SetText(levelLabel.Get(), std::to_string(entry->Level));
    // The reward part of the text was filled in by InvitationRewardsScrollView::Initialize, so the
    // friend's name is the part added here.
    SetText(textLabel.Get(), Replace(textTemplate, "{@Name}", entry->Name));
    if (AvatarController* a = avatar.Get()) a->LoadTextures(loader, entry->Country, entry->Frame, entry->Avatar, true);
}

// Runs when the row goes back to the pool. The avatar's pending picture request is withdrawn, so
// that a picture for the former friend does not turn up in a reused row.
void InvitationRewardItemView::Free() {
    PoolableObject::Free();
    if (AvatarController* a = avatar.Get()) a->RemoveUrlFromQueue();
}

void InvitationRewardItemView::Start() {
    // The handler captures a Ref instead of the raw pointer and looks it up at click time, so a
    // click that arrives after the view is gone does nothing.
    EngineObjectUtility::SetClickHandler(acceptButton.Get(), [ref = engine::Ref<InvitationRewardItemView>(this)] {
        if (auto* v = ref.Get()) v->AcceptButtonClicked.Invoke();
    });
}

// The strings are the field names used by the templates. Renaming one here without changing the
// templates would leave that reference unfilled.
void InvitationRewardItemView::Reflect(engine::Fields& f) {
    f.Ref("acceptButton", acceptButton);
    f.Ref("levelLabel", levelLabel);
    f.Ref("avatar", avatar);
    f.Ref("textLabel", textLabel);
}

void InvitationRewardItem::Initialize(engine::TemplatePtr template_, std::weak_ptr<Pool> pool,
                                      ImageLoadersQueue* loader, FriendPtr entry, std::string textTemplate) {
    // The item holds the data while views come and go. Loader and text are kept here because
    // InitializeView needs them whenever a view is attached, which can be well after this call.
    ScrollItem::Initialize(std::move(template_), std::move(pool), std::move(entry));
    imageLoadersQueue = loader;
    itemTextTemplate = std::move(textTemplate);
}

void InvitationRewardItem::InitializeView(InvitationRewardItemView& view) {
    view.Initialize(imageLoadersQueue.Get(), Model(), itemTextTemplate);
    engine::Ref<InvitationRewardItem> ref(this);
    // The token is stored so that FreeView can end the subscription. The view's plain click
    // becomes an event that carries this item, which lets the scroll view find the friend behind
    // it.
    accepted = view.AcceptButtonClicked.Add([ref] {
        if (auto* item = ref.Get()) item->AcceptButtonClicked.Invoke(*item);
    });
}

void InvitationRewardItem::FreeView() {
    // Dropped before the base class releases the view. Otherwise the pooled view could serve
    // another friend and still report its clicks to this item.
    accepted.Reset();
    ScrollItem::FreeView();
}

void InvitationRewardsScrollView::Initialize(const std::string& textTemplate, const RewardDictionary& reward) {
    // The reward is written into the text once for the whole list. Rows copy the result when they
    // are created, so this has to run before items are added.
    itemTextTemplate = RewardUtility::ReplaceReward(textTemplate, reward);
}

void InvitationRewardsScrollView::InitializeItem(InvitationRewardItem& item, FriendPtr model) {
    item.Initialize(viewTemplate, viewsPool, imageLoadersQueue.Get(), std::move(model), itemTextTemplate);
    engine::Ref<InvitationRewardsScrollView> ref(this);
    // Turns a row's click into Accepted with the row's model, so that the tab controller deals
    // with friends and not with row objects.
    item.AcceptButtonClicked.AddToken([ref](InvitationRewardItem& row) {
        if (auto* list = ref.Get()) list->Accepted.Invoke(row.Model());
    });
}

void InvitationRewardsScrollView::Reflect(engine::Fields& f) {
    PoolableScrollView::Reflect(f);
    f.Ref("imageLoadersQueue", imageLoadersQueue);
}

// ----- ClaimGiftsButton -----

ClaimGiftsButton::~ClaimGiftsButton() = default;

// Has to precede UpdateView, which returns without doing anything while there is no gifts list.
// The pointers are stored as given and not owned.
void ClaimGiftsButton::Initialize(ITimeProvider* clock, GiftsList* gifts, GiftMode kind) {
    timeProvider = clock;
    giftsList = gifts;
    mode = kind;
}

// Answers from the state object and not from GiftsList, so the result depends on UpdateView having
// run. A button without that object counts as inactive.
bool ClaimGiftsButton::IsActive() const { return enabledState && enabledState->activeSelf(); }

// Chooses between three displays. With 3 gifts that can be claimed it shows the enabled state with
// "Claim 3"; with 3 that cannot be claimed yet, the disabled state with "Claim 3" and a countdown;
// with none, the disabled state with a plain "Claim" and no countdown.
void ClaimGiftsButton::UpdateView() {
    if (!giftsList) return;
    const bool canClaim = giftsList->CanClaimGift(mode);
    const int count = giftsList->GetGiftsCount(mode);
    SetActive(enabledState.Get(), canClaim);
    SetActive(disabledState.Get(), !canClaim);
    // Written even while the disabled state is showing, so the enabled label already has the right
    // number if that state is switched on later.
    SetText(enabledStateLabel.Get(), "Claim " + std::to_string(count));
    if (canClaim) return;
    if (count <= 0) {
        // Nothing waits, so there is nothing to count down to.
        SetText(disabledStateLabel.Get(), "Claim");
        // The controller exists only once a countdown has been started. The label is cleared after
        // the stop, so no leftover time stays on the button.
        if (timerController) timerController->StopCountdown();
        SetText(disabledStateTimerLabel.Get(), "");
        return;
    }
    SetText(disabledStateLabel.Get(), "Claim " + std::to_string(count));
    StartTimer(giftsList->GetNextGiftsTime(mode));
}

void ClaimGiftsButton::StartTimer(std::int64_t nextTime) {
    // Created at the first countdown and kept afterwards. Later calls merely set a new time, which
    // also keeps the Stopped handler from being added twice.
    if (!timerController) {
        timerController = std::make_unique<TimerController>(disabledState.Get(), enabledState.Get(),
                                                            disabledStateTimerLabel.Get(), this, Borrowed(timeProvider));
        engine::Ref<ClaimGiftsButton> ref(this);
        // The token lives in a member, so the handler stays subscribed beyond this call. When the
        // countdown stops, it brings the timer label's tween to its end.
        timerStopped = timerController->Stopped.Add([ref] {
            ClaimGiftsButton* self = ref.Get();
            if (engine::UITweener* tween = self ? self->disabledStateTimerTween.Get() : nullptr) tween->Finish();
        });
    }
    timerController->SetTime(nextTime);
    if (engine::UITweener* tween = disabledStateTimerTween.Get()) tween->PlayForward();
}

void ClaimGiftsButton::Reflect(engine::Fields& f) {
    f.Ref("enabledState", enabledState);
    f.Ref("disabledState", disabledState);
    f.Ref("button", button);
    f.Ref("enabledStateLabel", enabledStateLabel);
    f.Ref("disabledStateLabel", disabledStateLabel);
    f.Ref("disabledStateTimerTween", disabledStateTimerTween);
    f.Ref("disabledStateTimerLabel", disabledStateTimerLabel);
}

// ----- GiftsView -----

void GiftsView::Initialize(std::shared_ptr<Gifts> value, GiftsStringTemplates templates) {
    // The Gifts object is shared with GiftsList, not copied. After a claim has changed it, a call
    // to UpdateView is enough to show the new contents.
    gifts = std::move(value);
    stringTemplates = std::move(templates);
    UpdateView();
}

void GiftsView::UpdateView() {
    // A view without gifts is treated like one with zero gifts: no icons, the empty object shown
    // and a blank text.
    const int count = gifts ? gifts->GetActiveItemsCount() : 0;
    ActivateItems(count);
    SetActive(emptyObject.Get(), count <= 0);
    SetText(textLabel.Get(), gifts ? GetText(*gifts, stringTemplates) : std::string());
}

// Lights the first count icons and switches the rest off. With 5 icons and a count of 3, indexes 0
// to 2 are on and 3 and 4 are off; a count above 5 just lights the five that exist.
void GiftsView::ActivateItems(int count) {
    for (std::size_t i = 0; i < items.size(); ++i) SetActive(items[i].Get(), static_cast<int>(i) < count);
}

// Picks the wording by the number of senders. Without a main sender's name there is no sentence to
// build, so the text is empty.
std::string GiftsView::GetText(const Gifts& gifts, const GiftsStringTemplates& templates) {
    if (!gifts.MainSenderName || gifts.MainSenderName->empty()) return {};
    const std::string& name = *gifts.MainSenderName;
    if (gifts.SendersCount <= 1) return Replace(templates.MainSenderTemplate, templates.MainSender, name);
    if (gifts.SendersCount == 2) return Replace(templates.MainSenderAndOtherTemplate, templates.MainSender, name);
    std::string text = Replace(templates.MainSenderAndOthersTemplate, templates.MainSender, name);
    // The main sender is named separately and has to be left out of the count: 4 senders give the
    // name and a 3.
    return Replace(text, templates.OtherSendersCount, std::to_string(gifts.SendersCount - 1));
}

// A view without the toggle counts as not sending back.
bool GiftsView::SendBack() const { return sendBackToggle && sendBackToggle->value(); }

void GiftsView::Reflect(engine::Fields& f) {
    f.Ref("textLabel", textLabel);
    // The order of this list matters, because ActivateItems lights the icons from the front.
    f.Refs("items", items);
    f.Ref("sendBackToggle", sendBackToggle);
    f.Ref("emptyObject", emptyObject);
}

// ----- the game's and the VIP club's gifts -----

void GiftFromGameView::Activate(bool active) { gameObject().SetActive(active); }

void GiftFromGameView::Initialize(const RewardDictionary& reward, const std::string& textTemplate) {
    // The text template holds placeholders for the reward, so the label follows the configured
    // amounts without a change here.
    SetText(textLabel.Get(), RewardUtility::ReplaceReward(textTemplate, reward));
}

void GiftFromGameView::Start() {
    // The view merely reports the click. Claiming, granting and hiding the gift are left to
    // ClaimingGiftsTabController, which subscribes to this event.
    EngineObjectUtility::SetClickHandler(claimButton.Get(), [ref = engine::Ref<GiftFromGameView>(this)] {
        if (auto* v = ref.Get()) v->ClaimButtonClicked.Invoke();
    });
}

void GiftFromGameView::Reflect(engine::Fields& f) {
    f.Ref("claimButton", claimButton);
    f.Ref("textLabel", textLabel);
}

void GiftFromVIPView::Initialize(BingoResourcesManager* resources, const RewardDictionary& reward,
                                 const std::string& textTemplate) {
    GiftFromGameView::Initialize(reward, textTemplate);
    CreateIcon(resources);
}

void GiftFromVIPView::CreateIcon(BingoResourcesManager* resources) {
    // Initialize runs again whenever the gift is shown anew, for example after a claim. Without
    // this check a further icon would be added under the parent each time.
    if (icon) return;
    // The club's icon is optional art: without its resource the gift shows without it.
    if (resources && !resources->Load(VIP_CLUB_ICON_RESOURCES_PATH)) return;
    // Also reached without a resources manager, in which case the template load alone decides. If
    // it gives nothing, icon stays empty and the next Initialize tries again.
    if (auto source = engine::Template::Load(VIP_CLUB_ICON_RESOURCES_PATH))
        icon = engine::Instantiate(source, iconParent.Get());
}

void GiftFromVIPView::Reflect(engine::Fields& f) {
    GiftFromGameView::Reflect(f);
    f.Ref("iconParent", iconParent);
    f.Ref("icon", icon);
}

void GiftForInvitationView::Reflect(engine::Fields& f) {
    GiftFromGameView::Reflect(f);
    f.Ref("avatar", avatar);
}

// ----- ClaimingGiftsTabController -----

void ClaimingGiftsTabController::Setup(PlayFabManager* backend, LoadingScreen* wait, std::shared_ptr<IRewardHelper> grant,
                                       std::shared_ptr<const SocialConfig> config, PopupsManager* popups,
                                       const std::string& name, ITimeProvider* clock, GiftsList* gifts,
                                       IAnalyticHelper* analytics, bool vip, BingoResourcesManager* resources) {
    // Has to run before Start, which uses these members to subscribe and to request data. Without
    // a gifts list, Start hooks up the clicks and then stops.
    playFabManager = backend;
    loadingScreen = wait;
    rewardHelper = std::move(grant);
    giftsConfig = std::move(config);
    popupsManager = popups;
    playerName = name;
    timeProvider = clock;
    giftsList = gifts;
    analytic = analytics;
    inVipClub = vip;
    resourcesManager = resources;
    // Both buttons get the same clock and list and differ in the gift mode, which decides whose
    // count and next time they show.
    if (ClaimGiftsButton* b = claimPowerupsButton.Get()) b->Initialize(clock, gifts, GiftMode::Powerups);
    if (ClaimGiftsButton* b = claimBingosButton.Get()) b->Initialize(clock, gifts, GiftMode::Bingos);
    // The lists need their texts before OnUpdated adds rows, since a row copies the text at its
    // creation.
    if (giftsConfig) {
        if (auto* list = inviteRewardsScrollView.Get())
            list->Initialize(giftsConfig->InviteFriendText, giftsConfig->InviteFriendReward);
        if (auto* list = invitedRewardsScrollView.Get())
            list->Initialize(giftsConfig->InvitedByFriendText, giftsConfig->InvitedByFriendReward);
    }
}

void ClaimingGiftsTabController::ShowWaitView() {
    if (LoadingScreen* l = loadingScreen.Get()) l->ShowWaitView("ClaimingGiftsTab");
}
void ClaimingGiftsTabController::HideWaitView() {
    if (LoadingScreen* l = loadingScreen.Get()) l->HideWaitView();
}

// Connects the clicks, then requests fresh data and subscribes to the reward events. The tab's
// contents are filled in later by OnUpdated, when the server has answered.
void ClaimingGiftsTabController::Start() {
    // Lets OnEnable know that the tab has been set up once; until then it leaves the layout alone.
    started = true;
    engine::Ref<ClaimingGiftsTabController> ref(this);
    // Builds a click handler from a pointer to a member function. The inner lambda looks the Ref
    // up at each click, so a destroyed controller is skipped.
    auto on = [ref](void (ClaimingGiftsTabController::*method)()) {
        return [ref, method] {
            if (auto* self = ref.Get()) (self->*method)();
        };
    };
    if (ClaimGiftsButton* b = claimBingosButton.Get()) EngineObjectUtility::SetClickHandler(b->button.Get(), on(&ClaimingGiftsTabController::ClaimBingos));
    if (ClaimGiftsButton* b = claimPowerupsButton.Get()) EngineObjectUtility::SetClickHandler(b->button.Get(), on(&ClaimingGiftsTabController::ClaimPowerups));
    EngineObjectUtility::SetClickHandler(claimAllButton.Get(), on(&ClaimingGiftsTabController::ClaimAll));
    EngineObjectUtility::SetClickHandler(addFriendsButton.Get(), [ref] {
        if (auto* self = ref.Get()) self->AddFriendsButtonClicked.Invoke();
    });
    EngineObjectUtility::SetClickHandler(sendButton.Get(), [ref] {
        if (auto* self = ref.Get()) self->SendButtonClicked.Invoke();
    });
    // The claim is recorded in the list before ShowGameGift asks it again, so that the view can
    // hide once no gift is left. The relayout comes last, because hiding the view changes the
    // table's height.
    if (GiftFromGameView* v = giftFromGameView.Get())
        subscriptions.push_back(v->ClaimButtonClicked.Add([ref] {
            auto* self = ref.Get();
            if (!self || !self->giftsList || !self->giftsConfig) return;
            self->giftsList->ClaimGiftFromGame();
            self->AddReward(self->giftsConfig->GiftFromGameReward, 1, "GiftFromGame");
            if (self->analytic) self->analytic->SendEvent("gift_from_game_claimed");
            self->ShowGameGift();
            self->Relayout();
        }));
    // Same steps as for the game's gift, with its own reward, source name and event.
    if (GiftFromVIPView* v = giftFromVIPView.Get())
        subscriptions.push_back(v->ClaimButtonClicked.Add([ref] {
            auto* self = ref.Get();
            if (!self || !self->giftsList || !self->giftsConfig) return;
            self->giftsList->ClaimGiftFromVIP();
            self->AddReward(self->giftsConfig->GiftFromVIPReward, 1, "GiftFromVIP");
            if (self->analytic) self->analytic->SendEvent("gift_from_vip_claimed");
            self->ShowVipGift();
            self->Relayout();
        }));
    // Without a list there is nothing to load or listen to; the click handlers above stay in
    // place.
    if (!giftsList) return;
    ShowWaitView();
    // Subscribed before the request is sent, so that an answer raised during UpdateFromServer
    // itself is not missed.
    updated = giftsList->UpdatedFromServer.Add([ref](bool result) {
        if (auto* self = ref.Get()) self->OnUpdated(result);
    });
    giftsList->UpdateFromServer();

    // Makes the accept handler for one of the two reward lists: true claims the reward for a
    // friend this player invited, false the one for having been invited. Nothing is granted at
    // this point, as the claimed event below does that.
    auto claimRow = [ref](bool invitedByPlayer) {
        return [ref, invitedByPlayer](FriendPtr entry) {
            auto* self = ref.Get();
            if (!self || !self->giftsList) return;
            self->ShowWaitView();
            if (invitedByPlayer)
                self->giftsList->ClaimInviteReward(entry);
            else
                self->giftsList->ClaimInvitedReward(entry);
        };
    };
    if (auto* list = inviteRewardsScrollView.Get()) subscriptions.push_back(list->Accepted.Add(claimRow(true)));
    if (auto* list = invitedRewardsScrollView.Get()) subscriptions.push_back(list->Accepted.Add(claimRow(false)));
    // Runs when the list reports success. The reward is granted and the row removed here and not
    // on the click, so a failed claim neither pays out nor loses the row.
    auto claimed = [ref](bool invitedByPlayer) {
        return [ref, invitedByPlayer](FriendPtr entry) {
            auto* self = ref.Get();
            if (!self || !self->giftsConfig) return;
            self->HideWaitView();
            if (invitedByPlayer) {
                self->AddReward(self->giftsConfig->InviteFriendReward, 1, "InviteFriendReward");
                if (auto* list = self->inviteRewardsScrollView.Get()) list->RemoveItem(entry);
            } else {
                self->AddReward(self->giftsConfig->InvitedByFriendReward, 1, "InvitedByFriendReward");
                if (auto* list = self->invitedRewardsScrollView.Get()) list->RemoveItem(entry);
            }
            self->Relayout();
        };
    };
    subscriptions.push_back(giftsList->InviteRewardClaimed().Add(claimed(true)));
    subscriptions.push_back(giftsList->InvitedRewardClaimed().Add(claimed(false)));
    // Shared by both kinds of invitation reward. The wait view is taken down first, then Error
    // lets the popup controller react.
    auto failed = [ref] {
        auto* self = ref.Get();
        if (!self) return;
        self->HideWaitView();
        self->Error.Invoke();
    };
    subscriptions.push_back(giftsList->InviteRewardClaimedError().Add(failed));
    subscriptions.push_back(giftsList->InvitedRewardClaimedError().Add(failed));
    // Adds a single row when such a friend turns up while the popup is open, without loading the
    // whole list again.
    subscriptions.push_back(giftsList->FriendWithInviteRewardAdded.Add([ref](FriendPtr entry) {
        auto* self = ref.Get();
        if (!self) return;
        if (auto* list = self->inviteRewardsScrollView.Get()) list->AddItem(entry);
        self->Relayout();
    }));
}

void ClaimingGiftsTabController::OnEnable() {
    // On the first activation the contents have not been loaded, and OnUpdated does that layout.
    // Later activations bring the scroll position and drag state back in line.
    if (started) Relayout();
}

void ClaimingGiftsTabController::OnUpdated(bool result) {
    // Makes this a one-time handler. If it stayed subscribed, a later server update would add the
    // same reward rows a second time.
    updated.Reset();
    HideWaitView();
    // On failure the tab is left unfilled and Error is raised, which the popup controller answers
    // by closing the popup.
    if (!result) {
        Error.Invoke();
        return;
    }
    // giftsList needs no check here, because the subscription that leads to this method is made
    // only when the list exists.
    if (auto* list = inviteRewardsScrollView.Get()) list->AddItems(giftsList->GetInviteRewards());
    if (auto* list = invitedRewardsScrollView.Get()) list->AddItems(giftsList->GetInvitedRewards());
    if (giftsConfig) {
        if (GiftsView* v = bingoGiftViews.Get()) v->Initialize(giftsList->BingoGifts, giftsConfig->BingosGiftTextTemplates);
        if (GiftsView* v = powerupsGiftViews.Get())
            v->Initialize(giftsList->PowerupsGifts, giftsConfig->PowerupsGiftTextTemplates);
    }
    // From here on the order matters: the gift blocks are switched on or off before Relayout,
    // which has to see the final set of visible blocks.
    UpdateButtons();
    ShowGameGift();
    ShowVipGift();
    Relayout();
}

void ClaimingGiftsTabController::UpdateButtons() {
    // The two buttons are refreshed first, since IsClaimable below reads their enabled state.
    if (ClaimGiftsButton* b = claimBingosButton.Get()) b->UpdateView();
    if (ClaimGiftsButton* b = claimPowerupsButton.Get()) b->UpdateView();
    // Claim all looks switched off while it would claim nothing; a tap still reports that.
    if (engine::UIButton* b = claimAllButton.Get()) {
        // The original colour is stored once and serves as the base from then on. Tinting the
        // button's current colour would darken it with each refresh: with a factor of 0.5, a
        // channel of 0.8 would become 0.4, then 0.2.
        if (!claimAllColor) claimAllColor = b->defaultColor();
        engine::Color c = *claimAllColor;
        // Multiplies red, green and blue by the disabled colour and keeps the original alpha.
        if (!IsClaimable(GiftMode::Bingos) && !IsClaimable(GiftMode::Powerups))
            c = {c.r * b->disabledColor.r, c.g * b->disabledColor.g, c.b * b->disabledColor.b, c.a};
        b->SetDefaultColor(c);
    }
}

// Requires the button to be in its enabled state and at least one active gift. The first condition
// keeps gifts that are still counting down out of a claim-all.
bool ClaimingGiftsTabController::IsClaimable(GiftMode mode) const {
    if (!giftsList) return false;
    ClaimGiftsButton* button = mode == GiftMode::Bingos ? claimBingosButton.Get() : claimPowerupsButton.Get();
    const std::shared_ptr<Gifts>& gifts = mode == GiftMode::Bingos ? giftsList->BingoGifts : giftsList->PowerupsGifts;
    return button && button->IsActive() && gifts && gifts->GetActiveItemsCount() > 0;
}

// Asks the list again on each call, so the same method serves the first display and the refresh
// after a claim. The text is filled in only if there is a gift to show.
void ClaimingGiftsTabController::ShowGameGift() {
    GiftFromGameView* v = giftFromGameView.Get();
    if (!v || !giftsList) return;
    bool has = giftsList->HasGiftFromGame();
    v->Activate(has);
    if (has && giftsConfig) v->Initialize(giftsConfig->GiftFromGameReward, giftsConfig->GiftFromGameTextTemplate);
}

void ClaimingGiftsTabController::ShowVipGift() {
    GiftFromVIPView* v = giftFromVIPView.Get();
    // Outside the club the view keeps the template's state.
    if (!v || !giftsList || !inVipClub) return;
    bool has = giftsList->HasGiftFromVIP();
    v->Activate(has);
    // The resources manager is passed along because this view also creates the club icon.
    if (has && giftsConfig)
        v->Initialize(resourcesManager.Get(), giftsConfig->GiftFromVIPReward, giftsConfig->GiftFromVIPTextTemplate);
}

// The table is arranged first, since the scroll reset and the size comparison work on the
// positions it produces. Dragging is enabled only if the content is larger than the visible area.
void ClaimingGiftsTabController::Relayout() {
    if (engine::UITable* t = table.Get()) t->Reposition();
    ScrollViewUtilities::ResetScrollView(scrollView.Get());
    if (engine::UIDragScrollView* drag = mainViewDragScrollView.Get())
        drag->SetEnabled(ScrollViewUtilities::IsContentSizeBiggerViewSize(scrollView.Get(), true));
}

void ClaimingGiftsTabController::AddReward(const RewardDictionary& reward, int multiplier, const std::string& source) {
    // Without a helper nothing was granted, so there is nothing to show either.
    if (!rewardHelper) return;
    // The multiplier stands for the number of gifts: three claimed gifts grant the reward three
    // times over. The popup gets the same number, so that it shows what was granted.
    rewardHelper->AddReward(reward, source, false, false, multiplier);
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowClaimedRewardPopup(reward, multiplier, PopupMode::Unique);
}

// Builds the claim entries for one gift mode. An empty optional means that there is nothing to
// claim in this mode, which ClaimGifts later passes to the list as a null pointer.
std::optional<std::vector<GiftItemDTO>> ClaimingGiftsTabController::GetGiftsIdsForClaim(GiftMode mode) const {
    if (!giftsList) return std::nullopt;
    const std::shared_ptr<Gifts>& gifts = mode == GiftMode::Bingos ? giftsList->BingoGifts : giftsList->PowerupsGifts;
    const int count = gifts ? gifts->GetActiveItemsCount() : 0;
    if (count <= 0) return std::nullopt;
    GiftsView* view = mode == GiftMode::Bingos ? bingoGiftViews.Get() : powerupsGiftViews.Get();
    const bool sendBack = view && view->SendBack();
    const auto& sent = mode == GiftMode::Bingos ? giftsList->SentBingosGifts() : giftsList->SentPowerupsGifts();
    const std::int64_t cooldown = giftsConfig ? giftsConfig->SendGiftCooldown : 0;
    // Without a clock the time is 0, so a sender with a recorded gift and a later cooldown end
    // will not get one back.
    const std::int64_t now = timeProvider ? timeProvider->GetUtcTime() : 0;
    std::vector<GiftItemDTO> entries;
    // Bounded by the active count and by the size of the list, so the index stays valid even if
    // the two differ. The entries come from the front of the list.
    for (int i = 0; i < count && i < static_cast<int>(gifts->GiftItems.size()); ++i) {
        const GiftItem& gift = gifts->GiftItems[static_cast<std::size_t>(i)];
        GiftItemDTO entry;
        entry.Id = giftsList->GetItemIdByGiftMode(mode);
        entry.InstanceId = gift.ItemInstanceId;
        entry.SenderId = gift.SenderId.value_or("");
        // Stays false for a gift without a sender, as there is nobody to send one back to.
        bool mayReceive = false;
        if (!entry.SenderId.empty()) {
            auto it = sent.find(entry.SenderId);
            // A gift may go back if none has been sent to this friend in this mode, or if the
            // cooldown is over. Sent at 1000 with a cooldown of 600, the next one is allowed from
            // 1600 on, with 1600 included.
            mayReceive = it == sent.end() || now >= it->second + cooldown;
        }
        // Both are needed: the player's toggle and a sender who may receive a gift now. One claim
        // can therefore mix entries with and without a gift in return.
        entry.SendBack = sendBack && mayReceive;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The other mode is passed as an empty optional, so its gifts, view and reward are left untouched.
void ClaimingGiftsTabController::ClaimBingos() { ClaimGifts(GetGiftsIdsForClaim(GiftMode::Bingos), std::nullopt); }
void ClaimingGiftsTabController::ClaimPowerups() { ClaimGifts(std::nullopt, GetGiftsIdsForClaim(GiftMode::Powerups)); }

void ClaimingGiftsTabController::ClaimAll() {
    // Both states are read once at the start, so the analytics event and the branch taken below
    // agree.
    const bool bingos = IsClaimable(GiftMode::Bingos);
    const bool powerups = IsClaimable(GiftMode::Powerups);
    if (analytic) analytic->SendEvent(bingos || powerups ? "claim_all_button" : "claim_all_button_no_gifts");
    // Checks each mode separately. If just one is claimable, its own claim method is used and the
    // other, perhaps still counting down, is not sent.
    if (bingos && powerups)
        ClaimGifts(GetGiftsIdsForClaim(GiftMode::Bingos), GetGiftsIdsForClaim(GiftMode::Powerups));
    else if (powerups)
        ClaimPowerups();
    else if (bingos)
        ClaimBingos();
}

void ClaimingGiftsTabController::ClaimGifts(const std::optional<std::vector<GiftItemDTO>>& bingoGifts,
                                            const std::optional<std::vector<GiftItemDTO>>& powerupsGifts) {
    // Both modes go out in a single request. The separate lists are kept as well, because the
    // success handler needs to know how many gifts each mode had.
    std::vector<GiftItemDTO> joined;
    if (bingoGifts) joined.insert(joined.end(), bingoGifts->begin(), bingoGifts->end());
    if (powerupsGifts) joined.insert(joined.end(), powerupsGifts->begin(), powerupsGifts->end());
    ShowWaitView();
    PlayFabManager* backend = playFabManager.Get();
    engine::Ref<ClaimingGiftsTabController> ref(this);
    // Used for a failed request as well as for an absent backend, so the wait view shown above is
    // removed in both cases.
    auto failed = [ref] {
        auto* self = ref.Get();
        if (!self) return;
        self->HideWaitView();
        self->Error.Invoke();
    };
    if (!backend) return failed();
    // The success handler captures copies of both lists, because the references passed to this
    // method may no longer be valid when the answer arrives.
    backend->ClaimGifts(
        joined, playerName,
        [ref, bingoGifts, powerupsGifts] {
            auto* self = ref.Get();
            if (!self || !self->giftsList) return;
            self->HideWaitView();
            // Comes before the views are refreshed: they share their Gifts objects with the list
            // and would otherwise show the old contents. An absent mode is passed as a null
            // pointer.
            self->giftsList->ClaimGifts(bingoGifts ? &*bingoGifts : nullptr, powerupsGifts ? &*powerupsGifts : nullptr);
            if (powerupsGifts && !powerupsGifts->empty()) {
                if (GiftsView* v = self->powerupsGiftViews.Get()) v->UpdateView();
                if (self->giftsConfig)
                    self->AddReward(self->giftsConfig->PowerupsGiftReward, static_cast<int>(powerupsGifts->size()), "Gift");
                self->SendClaimedEvent("gift_boosters_claimed", *powerupsGifts);
            }
            if (bingoGifts && !bingoGifts->empty()) {
                if (GiftsView* v = self->bingoGiftViews.Get()) v->UpdateView();
                if (self->giftsConfig)
                    self->AddReward(self->giftsConfig->BingosGiftReward, static_cast<int>(bingoGifts->size()), "Gift");
                self->SendClaimedEvent("gift_bingos_claimed", *bingoGifts);
            }
            // Done last, when the list has dropped the claimed gifts, so that the counts,
            // countdowns and the claim-all colour match what is left.
            self->UpdateButtons();
        },
        failed);
}

void ClaimingGiftsTabController::SendClaimedEvent(const std::string& name, const std::vector<GiftItemDTO>& entries) {
    if (!analytic) return;
    // One numbered parameter is added for each gift. For two gifts, the second without a sender,
    // the event holds gifts_count 2, sender_id_0 with the id and sender_id_1 with "unknown".
    AnalyticParameters parameters{{"gifts_count", static_cast<std::int64_t>(entries.size())}};
    for (std::size_t i = 0; i < entries.size(); ++i)
        parameters.emplace_back("sender_id_" + std::to_string(i),
                                entries[i].SenderId.empty() ? std::string("unknown") : entries[i].SenderId);
    parameters.emplace_back("send_back", !entries.empty() && entries.front().SendBack);
    analytic->SendEvent(name, parameters);
}

void ClaimingGiftsTabController::OnDestroy() {
    // Releases the tokens when the tab is destroyed, so the lists, which can live on after the
    // popup, stop calling its handlers.
    subscriptions.clear();
    updated.Reset();
}

void ClaimingGiftsTabController::Reflect(engine::Fields& f) {
    f.Ref("bingoGiftViews", bingoGiftViews);
    f.Ref("powerupsGiftViews", powerupsGiftViews);
    f.Ref("claimBingosButton", claimBingosButton);
    f.Ref("claimPowerupsButton", claimPowerupsButton);
    f.Ref("claimAllButton", claimAllButton);
    f.Ref("addFriendsButton", addFriendsButton);
    f.Ref("sendButton", sendButton);
    f.Ref("giftFromGameView", giftFromGameView);
    f.Ref("giftFromVIPView", giftFromVIPView);
    f.Ref("inviteRewardsScrollView", inviteRewardsScrollView);
    f.Ref("invitedRewardsScrollView", invitedRewardsScrollView);
    f.Ref("mainViewDragScrollView", mainViewDragScrollView);
    f.Ref("scrollView", scrollView);
    f.Ref("table", table);
}

// ----- RequestingGiftsTabController -----

void RequestingGiftsTabController::Initialize(const std::string& id, const std::string& name,
                                              std::shared_ptr<const SocialConfig> config, IAnalyticHelper* analytics,
                                              LoadingScreen* wait) {
    // The values are stored for Share, which runs at a later click. The sender's id and name
    // become part of the link request.
    senderId = id;
    senderName = name;
    socialConfig = std::move(config);
    analyticHelper = analytics;
    loadingScreen = wait;
}

void RequestingGiftsTabController::Start() {
    engine::Ref<RequestingGiftsTabController> ref(this);
    EngineObjectUtility::SetClickHandler(requestBingosButton.Get(), [ref] {
        if (auto* self = ref.Get()) self->RequestBingos();
    });
    EngineObjectUtility::SetClickHandler(requestPowerupsButton.Get(), [ref] {
        if (auto* self = ref.Get()) self->RequestPowerups();
    });
}

void RequestingGiftsTabController::RequestBingos() {
    // Reported before the configuration is checked, so the tap is counted even if there is no link
    // to share.
    if (analyticHelper) analyticHelper->SendEvent("ns_request_bingos_button");
    if (socialConfig) Share(socialConfig->RequestBingosLink);
}

void RequestingGiftsTabController::RequestPowerups() {
    if (analyticHelper) analyticHelper->SendEvent("ns_request_powerups_button");
    if (socialConfig) Share(socialConfig->RequestPowerupsLink);
}

void RequestingGiftsTabController::Share(const ShareLinkConfig& link) {
    const Configuration& settings = Configuration::Instance();
    // Kept in a member because sharing finishes later: a local pointer would be released at the
    // end of this method, possibly before Finished is raised.
    share = std::make_shared<ShareDynamicLinksHelper>(link, settings.iosBundleIdentifier, settings.iosAppId,
                                                      settings.androidBundleIdentifier, senderId, senderName,
                                                      settings.applicationNameForDialogs, analyticHelper);
    if (LoadingScreen* l = loadingScreen.Get()) l->ShowWaitView("RequestingGiftsTab");
    engine::Ref<RequestingGiftsTabController> ref(this);
    // Subscribed before Share is called, so an immediate result is handled too. The wait view goes
    // away on both outcomes, while Error is raised only for a false result.
    share->Finished.AddToken([ref](bool result) {
        auto* self = ref.Get();
        if (!self) return;
        if (LoadingScreen* l = self->loadingScreen.Get()) l->HideWaitView();
        if (!result) self->Error.Invoke();
    });
    share->Share();
}

void RequestingGiftsTabController::Reflect(engine::Fields& f) {
    f.Ref("requestBingosButton", requestBingosButton);
    f.Ref("requestPowerupsButton", requestPowerupsButton);
}

// ----- send rows -----

void SendingGiftItemView::Initialize(ImageLoadersQueue* loader, SendingGiftModelPtr value, bool enableDrag,
                                     GiftMode mode, std::int64_t now) {
    imageLoadersQueue = loader;
    model = std::move(value);
    // Without a friend there is nothing to draw, so the reused view's contents stay as they were.
    if (!model || !model->FriendData) return;
    const FriendData& entry = *model->FriendData;
    SetText(levelLabel.Get(), std::to_string(entry.Level));
    // Hides the whole name block if the name is empty. The other branch has to switch it on again,
    // since a reused view may have it hidden from an earlier friend.
    if (entry.Name.empty()) {
        SetActive(nameObject.Get(), false);
    } else {
        SetActive(nameObject.Get(), true);
        SetText(nameLabel.Get(), entry.Name);
    }
    if (AvatarController* a = avatar.Get()) a->LoadTextures(loader, entry.Country, entry.Frame, entry.Avatar, true);
    EnableDrag(enableDrag);
    // Sets the toggle from the model as well, so a reused view does not keep the previous friend's
    // tick.
    UpdateCooldownState(now, mode);
    SetActive(facebookIcon.Get(), !entry.FacebookId.empty());
}

// Switches the row between its cooldown look and its normal one for the given gift mode. A friend
// can be waiting in one mode and free in the other, so a mode change has to run this again.
void SendingGiftItemView::UpdateCooldownState(std::int64_t now, GiftMode mode) {
    if (!model) return;
    engine::UIToggle* t = toggle.Get();
    if (model->GetCooldown(mode, now)) {
        if (engine::UILabel* l = coolDownTimerLabel.Get()) l->gameObject().SetActive(true);
        if (t) {
            // The toggle is cleared without raising onChange. The model's Selected flag therefore
            // survives the cooldown, and the branch below puts the tick back when the wait is
            // over.
            t->SetEnabled(false);
            t->Set(false, false);
        }
        if (AvatarController* a = avatar.Get()) a->SetShader(coolDownTextureShader);
        SetActive(flag.Get(), false);
        UpdateTimer(now, mode);
        // Remembered so that the item's once-a-second update can skip rows that have no countdown.
        inCooldown = true;
    } else {
        if (t) t->SetEnabled(true);
        if (engine::UILabel* l = coolDownTimerLabel.Get()) l->gameObject().SetActive(false);
        if (AvatarController* a = avatar.Get()) a->SetShader(textureShader);
        // Restores the tick from the model, again without a notification, since this is a redraw
        // and not a choice by the player.
        if (t) t->Set(model->Selected, false);
        SetActive(flag.Get(), true);
        inCooldown = false;
    }
}

void SendingGiftItemView::UpdateTimer(std::int64_t now, GiftMode mode) {
    if (!model) return;
    // Shows the time left until the friend can receive a gift again: with a next time of 1090 and
    // now at 1000, the label is given 90 to format.
    SetText(coolDownTimerLabel.Get(), FormatUtility::FormatToTime(model->GetNextTime(mode) - now, FormatUtility::TimeFormat::HMS));
}

// A row can have several drag areas, and they have to agree; otherwise part of the row would still
// scroll a list that fits on the screen.
void SendingGiftItemView::EnableDrag(bool enabled) {
    for (auto& drag : dragScrollViews)
        if (engine::UIDragScrollView* d = drag.Get()) d->SetEnabled(enabled);
}

void SendingGiftItemView::Free() {
    PoolableObject::Free();
    // Withdraws the picture request on the way back to the pool, so that it does not reach the
    // row's next friend.
    if (AvatarController* a = avatar.Get()) a->RemoveUrlFromQueue();
}

void SendingGiftItemView::Start() {
    if (engine::UIToggle* t = toggle.Get()) {
        engine::Ref<SendingGiftItemView> ref(this);
        // Hooked once per view, not once per friend. The handler reads the model at the time of
        // the change, so it stays right when the pool gives the view to another row.
        engine::EventDelegate::Set(t->onChange, [ref] {
            auto* self = ref.Get();
            engine::UIToggle* changed = self ? self->toggle.Get() : nullptr;
            if (!changed || !self->model) return;
            // The model is updated before the event goes out, because the send tab answers it by
            // checking the Selected flags of the whole list.
            self->model->Selected = changed->value();
            self->SelectionChanged.Invoke(*self, changed->value());
        });
    }
}

void SendingGiftItemView::Reflect(engine::Fields& f) {
    f.Ref("toggle", toggle);
    f.Ref("levelLabel", levelLabel);
    f.Ref("avatar", avatar);
    f.Ref("nameLabel", nameLabel);
    f.Ref("nameObject", nameObject);
    f.Refs("dragScrollViews", dragScrollViews);
    f.Ref("coolDownTimerLabel", coolDownTimerLabel);
    // Two shaders are named in the template, one for the normal avatar and one for the cooldown
    // look that UpdateCooldownState switches to.
    ReflectShader(f, "textureShader", textureShader);
    ReflectShader(f, "coolDownTextureShader", coolDownTextureShader);
    f.Ref("facebookIcon", facebookIcon);
    f.Ref("flag", flag);
}

void SendingGiftItemController::Initialize(engine::TemplatePtr template_, std::weak_ptr<Pool> pool,
                                           ImageLoadersQueue* loader, SendingGiftModelPtr model, GiftMode kind,
                                           std::int64_t now) {
    // Mode and time are kept in the item so that a view attached later can be drawn from them.
    // Scrolling starts enabled and is corrected by the list once it has measured its content.
    ScrollItem::Initialize(std::move(template_), std::move(pool), std::move(model));
    imageLoadersQueue = loader;
    mode = kind;
    time = now;
    scrollEnabled = true;
}

void SendingGiftItemController::InitializeView(SendingGiftItemView& view) {
    view.Initialize(imageLoadersQueue.Get(), Model(), scrollEnabled, mode, time);
}

// Redraws the row for a mode with the time of the latest tick. Without a view the mode is just
// stored, and InitializeView uses it later.
void SendingGiftItemController::UpdateState(GiftMode kind) {
    mode = kind;
    if (SendingGiftItemView* v = View()) v->UpdateCooldownState(time, mode);
}

void SendingGiftItemController::UpdateTimer(std::int64_t now) {
    // Stored even if there is no view, so that one attached later starts from a recent time.
    time = now;
    SendingGiftItemView* v = View();
    if (!v || !v->InCooldown() || !Model()) return;
    // Before the end only the label changes; at the end the whole row switches back. With a next
    // time of 1000, a tick at 999 shows 1 left and a tick at 1000 ends the cooldown.
    if (now < Model()->GetNextTime(mode))
        v->UpdateTimer(now, mode);
    else
        v->UpdateCooldownState(now, mode);
}

void SendingGiftItemController::EnableScroll(bool enabled) {
    // Skips the drag areas if nothing changes, as the list calls this for its rows after each
    // added friend.
    if (enabled == scrollEnabled) return;
    scrollEnabled = enabled;
    if (SendingGiftItemView* v = View()) v->EnableDrag(enabled);
}

// Gives the name in lower case, so that a search does not depend on the case of the friend's name.
// An item without a friend gives an empty string.
std::string SendingGiftItemController::GetNameForSearching() {
    return Model() && Model()->FriendData ? Lower(Model()->FriendData->Name) : std::string();
}

// ----- send list -----

void GiftsScrollView::Initialize(ITimeProvider* clock) { timeProvider = clock; }

std::int64_t GiftsScrollView::Now() const { return timeProvider ? timeProvider->GetUtcTime() : 0; }

SendingGiftItemController* GiftsScrollView::AddItem(SendingGiftModelPtr model) {
    // Has to be set before the base class creates the item, because InitializeItem reads it.
    time = Now();
    return PoolableScrollView::AddItem(std::move(model));
}

std::vector<SendingGiftItemController*> GiftsScrollView::AddItems(const std::vector<SendingGiftModelPtr>& models) {
    // Taken once, so the rows of one batch are judged against the same moment.
    time = Now();
    return PoolableScrollView::AddItems(models);
}

void GiftsScrollView::Clear() {
    for (auto& ref : items)
        if (SendingGiftItemController* item = ref.Get()) {
            // The release handler cleared below would normally remove this link. It has to be cut
            // here by hand, or a pooled view would keep reporting to the list.
            if (SendingGiftItemView* view = item->View()) view->SelectionChanged.RemoveOwner(this);
            item->ViewSet.Clear();
            item->ViewRelease.Clear();
        }
    PoolableScrollView::Clear();
}

void GiftsScrollView::InitializeItem(SendingGiftItemController& item, SendingGiftModelPtr model) {
    item.Initialize(viewTemplate, viewsPool, imageLoadersQueue.Get(), std::move(model), CurrentMode, time);
    engine::Ref<GiftsScrollView> ref(this);
    // Views are lent to items, so the list subscribes when an item receives one. The list is
    // passed as owner, which is what RemoveOwner later uses to find the handler.
    item.ViewSet.AddToken([ref](SendingGiftItemView& view) {
        GiftsScrollView* list = ref.Get();
        if (!list) return;
        view.SelectionChanged.AddToken(
            [ref](SendingGiftItemView& sender, bool value) {
                if (auto* l = ref.Get()) l->ItemSelectionChanged.Invoke(sender, value);
            },
            list);
    });
    // Undoes the subscription above when the view is given back. Without it, a reused view would
    // gather a handler for each use and report one tick several times.
    item.ViewRelease.AddToken([ref](SendingGiftItemView& view) {
        if (GiftsScrollView* list = ref.Get()) view.SelectionChanged.RemoveOwner(list);
    });
}

// Rows keep the setting themselves, so those without a view at the moment have it ready when they
// get one.
void GiftsScrollView::EnableScroll(bool isPossibleToScroll) {
    for (auto& ref : items)
        if (SendingGiftItemController* item = ref.Get()) item->EnableScroll(isPossibleToScroll);
}

std::vector<std::string> GiftsScrollView::GetSelectedFriends() const {
    std::vector<std::string> ids;
    const std::int64_t now = Now();
    for (auto& ref : items) {
        SendingGiftItemController* item = ref.Get();
        if (!item || !item->Model() || !item->Model()->FriendData) continue;
        const SendingGiftModel& model = *item->Model();
        // The cooldown is checked as well as the tick, because Selected stays set while a friend
        // is waiting. Such a friend looks unticked on screen and must not be sent a gift.
        if (model.Selected && !model.GetCooldown(CurrentMode, now)) ids.push_back(model.FriendData->PlayFabId);
    }
    return ids;
}

void GiftsScrollView::SelectAll(bool state) {
    for (auto& ref : items)
        if (SendingGiftItemController* item = ref.Get()) {
            // The flag is also set for friends in cooldown, whose rows still show no tick until
            // the wait is over. Redrawing raises no selection events, so this does not lead back
            // to the select-all toggle.
            if (item->Model()) item->Model()->Selected = state;
            item->UpdateState(CurrentMode);
        }
}

// Looks at the flags and not at the visible ticks, so a selected friend in cooldown counts as
// selected. Items without a model are passed over, and an empty list gives true.
bool GiftsScrollView::IsAllItemsSelected() const {
    for (auto& ref : items)
        if (SendingGiftItemController* item = ref.Get(); item && item->Model() && !item->Model()->Selected) return false;
    return true;
}

// Needed after the mode or the available times have changed, since both decide which rows are in
// cooldown.
void GiftsScrollView::UpdateAllItems() {
    for (auto& ref : items)
        if (SendingGiftItemController* item = ref.Get()) item->UpdateState(CurrentMode);
}

void GiftsScrollView::OnEnable() { StartCoroutine(Ticking(this)); }

engine::Routine GiftsScrollView::Ticking(engine::Ref<GiftsScrollView> self) {
    // One routine for every row's countdown, once a second.
    while (true) {
        co_await engine::WaitForSecondsRealtime{1.0f};
        // Looked up anew after each wait, because the list may have been destroyed in the
        // meantime; the routine then ends. The Ref is passed by value, so it lives in the
        // coroutine's own frame.
        GiftsScrollView* list = self.Get();
        if (!list) co_return;
        const std::int64_t now = list->Now();
        for (auto& ref : list->items)
            if (SendingGiftItemController* item = ref.Get()) item->UpdateTimer(now);
    }
}

void GiftsScrollView::Reflect(engine::Fields& f) {
    PoolableScrollView::Reflect(f);
    f.Ref("imageLoadersQueue", imageLoadersQueue);
}

// ----- send tab -----

void SendingGiftsTabView::ShowModeButtons() {
    GiftsScrollView* list = giftsScrollView.Get();
    if (!list || !bingoModeToggle) return;
    // The list's mode is the single source for which button shows, so exactly one of the two is
    // active after this call if both exist.
    const bool bingos = list->CurrentMode == GiftMode::Bingos;
    if (engine::UIButton* b = sendBingosButton.Get()) b->gameObject().SetActive(bingos);
    if (engine::UIButton* b = sendPowerupsButton.Get()) b->gameObject().SetActive(!bingos);
}

void SendingGiftsTabView::Start() {
    engine::Ref<SendingGiftsTabView> ref(this);
    // Both buttons raise the same event. The controller reads the mode from the list, so it does
    // not have to know which one was pressed.
    auto send = [ref] {
        if (auto* v = ref.Get()) v->SendGiftsButtonClicked.Invoke();
    };
    EngineObjectUtility::SetClickHandler(sendBingosButton.Get(), send);
    EngineObjectUtility::SetClickHandler(sendPowerupsButton.Get(), send);
    if (engine::UIToggle* t = selectAllToggle.Get())
        engine::EventDelegate::Set(t->onChange, [ref] {
            auto* v = ref.Get();
            if (v && v->giftsScrollView && v->selectAllToggle) v->giftsScrollView->SelectAll(v->selectAllToggle->value());
        });
    if (engine::UIToggle* t = bingoModeToggle.Get())
        engine::EventDelegate::Set(t->onChange, [ref] {
            auto* v = ref.Get();
            GiftsScrollView* list = v ? v->giftsScrollView.Get() : nullptr;
            if (!list || !v->bingoModeToggle) return;
            // The mode is changed first, because the buttons and the rows refreshed after it both
            // read it from the list.
            list->CurrentMode = v->bingoModeToggle->value() ? GiftMode::Bingos : GiftMode::Powerups;
            v->ShowModeButtons();
            list->UpdateAllItems();
        });
    // Puts the buttons in line with the list's starting mode, for which no toggle change has been
    // raised.
    ShowModeButtons();
}

void SendingGiftsTabView::OnEnable() {
    GiftsScrollView* list = giftsScrollView.Get();
    if (!list) return;
    engine::Ref<SendingGiftsTabView> ref(this);
    // Paired with OnDisable, so a hidden tab does not react and a second activation does not add a
    // second handler.
    selectionChanged = list->ItemSelectionChanged.Add([ref](SendingGiftItemView&, bool value) {
        auto* v = ref.Get();
        if (!v || !v->selectAllToggle || !v->giftsScrollView) return;
        // One unticked row clears select-all, while a ticked row sets it only if the rest are
        // selected too. The toggle is set without a notification: otherwise unticking one friend
        // would run SelectAll(false) and untick the others.
        if (!value || v->giftsScrollView->IsAllItemsSelected()) v->selectAllToggle->Set(value, false);
    });
}

void SendingGiftsTabView::OnDisable() { selectionChanged.Reset(); }

void SendingGiftsTabView::Reflect(engine::Fields& f) {
    f.Ref("giftsScrollView", giftsScrollView);
    f.Ref("sendBingosButton", sendBingosButton);
    f.Ref("sendPowerupsButton", sendPowerupsButton);
    f.Ref("selectAllToggle", selectAllToggle);
    f.Ref("bingoModeToggle", bingoModeToggle);
    f.Ref("noFriendsObject", noFriendsObject);
}

void SendingGiftsTabView::ShowNoFriends(bool show) { SetActive(noFriendsObject.Get(), show); }

void SendingGiftsTabController::Setup(GiftsList* gifts, const std::string& name, FriendsList* friends,
                                      PopupsManager* popups, ITimeProvider* clock, LoadingScreen* wait,
                                      IAnalyticHelper* analytics) {
    // Has to run before Start, which subscribes to these lists.
    giftsList = gifts;
    playerName = name;
    friendsList = friends;
    popupsManager = popups;
    loadingScreen = wait;
    analytic = analytics;
    // The list needs the clock before rows are added; without it, cooldowns would be judged
    // against time 0.
    if (SendingGiftsTabView* v = view.Get())
        if (GiftsScrollView* list = v->giftsScrollView.Get()) list->Initialize(clock);
}

void SendingGiftsTabController::ActivateTab() {
    // Set is called without the quiet argument, so the toggle's listeners run as they would for a
    // tap.
    if (engine::UIToggle* t = tabToggle.Get()) t->Set(true);
}

void SendingGiftsTabController::Start() {
    engine::Ref<SendingGiftsTabController> ref(this);
    if (friendsList) {
        if (LoadingScreen* l = loadingScreen.Get()) l->ShowWaitView("SendingGiftsTab");
        // Subscribed before the request, so that an answer during the call itself is caught.
        // OnFriendsUpdated drops the token after the first answer.
        updated = friendsList->UpdatedFromServer.Add([ref](bool result) {
            if (auto* self = ref.Get()) self->OnFriendsUpdated(result);
        });
        friendsList->UpdateFromServer();
    }
    if (giftsList) {
        subscriptions.push_back(giftsList->GiftsSent.Add([ref](GiftsList::SendingGiftsParamsPtr params) {
            auto* self = ref.Get();
            if (!self || !params) return;
            // Done for each reported send, even one this tab did not start, because the friend's
            // cooldown begins in either case.
            self->ResetTimes(*params);
            // Compares pointers: just the answer to this tab's latest request may remove its wait
            // view, show the message and send the event.
            if (params != self->lastGiftsParams) return;
            if (LoadingScreen* l = self->loadingScreen.Get()) l->HideWaitView();
            if (PopupsManager* p = self->popupsManager.Get())
                p->ShowNotificationMessage(params->selectedFriends.size() == 1 ? "Gift has been sent"
                                                                               : "Gifts have been sent");
            if (!self->analytic) return;
            AnalyticParameters parameters{{"friends_count", static_cast<std::int64_t>(params->selectedFriends.size())}};
            // The ids stop at 24, while the count gives the full number: 30 friends give
            // friends_count 30 and friend_id_0 to friend_id_23.
            for (std::size_t i = 0; i < params->selectedFriends.size() && i < 24; ++i)
                parameters.emplace_back("friend_id_" + std::to_string(i), params->selectedFriends[i]);
            self->analytic->SendEvent(params->mode == GiftMode::Bingos ? "gift_bingos_sent" : "gift_boosters_sent",
                                      parameters);
        }));
        // A failed send leaves the times and selections unchanged and passes the error up, but
        // only for this tab's latest request.
        subscriptions.push_back(giftsList->GiftsSentError.Add([ref](GiftsList::SendingGiftsParamsPtr params) {
            auto* self = ref.Get();
            if (!self || !params || params != self->lastGiftsParams) return;
            if (LoadingScreen* l = self->loadingScreen.Get()) l->HideWaitView();
            self->Error.Invoke();
        }));
    }
    if (SendingGiftsTabView* v = view.Get())
        subscriptions.push_back(v->SendGiftsButtonClicked.Add([ref] {
            if (auto* self = ref.Get()) self->SendGifts();
        }));
}

// Carries the new send times from the list into the row models. The list must have recorded the
// send before it raises GiftsSent, since the times are read from there.
void SendingGiftsTabController::ResetTimes(const GiftsList::SendingGiftsParams& params) {
    if (!giftsList) return;
    const auto& sent = params.mode == GiftMode::Bingos ? giftsList->SentBingosGifts() : giftsList->SentPowerupsGifts();
    const std::int64_t cooldown = giftsList->Config().SendGiftCooldown;
    for (const std::string& id : params.selectedFriends) {
        auto model = modelsByPlayfabId.find(id);
        auto at = sent.find(id);
        // Skips friends without a row and ids without a recorded time. For the rest, the chosen
        // mode's field becomes send time plus cooldown: sent at 5000 with a cooldown of 3600, the
        // friend is free again at 8600.
        if (model == modelsByPlayfabId.end() || at == sent.end()) continue;
        (params.mode == GiftMode::Bingos ? model->second->BingoGiftsAvailableTime
                                         : model->second->PowerupsGiftsAvailableTime) = at->second + cooldown;
    }
    if (SendingGiftsTabView* v = view.Get())
        if (GiftsScrollView* list = v->giftsScrollView.Get()) list->UpdateAllItems();
}

SendingGiftModelPtr SendingGiftsTabController::CreateModel(const FriendPtr& entry) {
    auto model = giftsList ? FriendHelpRequestPopupController::CreateModel(entry, *giftsList)
                           : std::make_shared<SendingGiftModel>();
    model->FriendData = entry;
    // The map and the row share one model, which is how ResetTimes reaches the row through the id.
    // A second entry with the same id takes over the place in the map.
    if (entry) modelsByPlayfabId[entry->PlayFabId] = model;
    return model;
}

void SendingGiftsTabController::AddRow(const FriendPtr& entry) {
    SendingGiftsTabView* v = view.Get();
    GiftsScrollView* list = v ? v->giftsScrollView.Get() : nullptr;
    if (!list) return;
    list->AddItem(CreateModel(entry));
    // Measured again after the row is in, because one more friend can make the list longer than
    // its view.
    list->EnableScroll(list->IsContentSizeBiggerViewSize());
    v->ShowNoFriends(false);
}

void SendingGiftsTabController::OnFriendsUpdated(bool result) {
    // Ends the one-time subscription, so neither the rows nor the subscriptions at the end of this
    // method are added twice.
    updated.Reset();
    if (LoadingScreen* l = loadingScreen.Get()) l->HideWaitView();
    if (!result) {
        Error.Invoke();
        return;
    }
    // Cleared before the models are rebuilt, so that no id leads to a model without a row.
    modelsByPlayfabId.clear();
    std::vector<SendingGiftModelPtr> models;
    for (const FriendPtr& entry : friendsList->Friends) models.push_back(CreateModel(entry));
    SendingGiftsTabView* v = view.Get();
    if (GiftsScrollView* list = v ? v->giftsScrollView.Get() : nullptr) {
        list->AddItems(models);
        list->ResetScrollView();
        // The size can be judged only after the rows have been added, so this follows AddItems.
        list->EnableScroll(list->IsContentSizeBiggerViewSize());
    }
    if (v) v->ShowNoFriends(models.empty());
    engine::Ref<SendingGiftsTabController> ref(this);
    // Subscribed after the first fill, so friends already in the list are not added by an event as
    // well. An entry reported as updated already has its row and is left out.
    subscriptions.push_back(friendsList->FriendAdded.Add([ref](FriendPtr entry, bool wasUpdated) {
        auto* self = ref.Get();
        if (self && !wasUpdated) self->AddRow(entry);
    }));
    subscriptions.push_back(friendsList->InvitationAccepted.Add([ref](FriendPtr entry) {
        if (auto* self = ref.Get()) self->AddRow(entry);
    }));
}

void SendingGiftsTabController::SendGifts() {
    SendingGiftsTabView* v = view.Get();
    GiftsScrollView* list = v ? v->giftsScrollView.Get() : nullptr;
    if (!list || !giftsList) return;
    std::vector<std::string> ids = list->GetSelectedFriends();
    // With nobody selected, or with the selected friends all in cooldown, nothing is sent and the
    // wait view does not appear.
    if (ids.empty()) return;
    if (LoadingScreen* l = loadingScreen.Get()) l->ShowWaitView("SendingGiftsTab");
    auto params = std::make_shared<GiftsList::SendingGiftsParams>();
    params->mode = list->CurrentMode;
    params->playerName = playerName;
    params->selectedFriends = std::move(ids);
    // Stored before the call, because the answer is matched against this pointer and might arrive
    // while SendGifts is still running.
    lastGiftsParams = params;
    giftsList->SendGifts(params);
}

void SendingGiftsTabController::OnDestroy() {
    // Ends the subscriptions to the gift and friend lists, so that they no longer call into a
    // destroyed tab.
    subscriptions.clear();
    updated.Reset();
}

void SendingGiftsTabController::Reflect(engine::Fields& f) {
    f.Ref("view", view);
    f.Ref("tabToggle", tabToggle);
}

// ----- the popup -----

void GiftsPopupView::SetMode(GiftPopupMode mode) {
    engine::UIToggle* target = nullptr;
    switch (mode) {
        case GiftPopupMode::Claim:
            target = claimToggle.Get();
            break;
        case GiftPopupMode::Send:
            target = sendToggle.Get();
            break;
        case GiftPopupMode::Request:
            target = requestToggle.Get();
            break;
        default:
            // A value outside the three modes is a caller's mistake and is reported before a
            // toggle or tab has been changed.
            throw std::out_of_range("mode");
    }
    if (target) target->Set(true);
    // Only the chosen tab shows: a switch that was already off raises no change, so its tab (the
    // claim tab is active in the template) is put in line here, before any tab has started.
    auto follow = [](const engine::Ref<engine::UIToggle>& toggle, const engine::Ref<engine::GameObject>& tab) {
        if (engine::UIToggle* t = toggle.Get(); t && tab) tab->SetActive(t->value());
    };
    follow(claimToggle, claimTab);
    follow(sendToggle, sendTab);
    follow(requestToggle, requestTab);
}

void GiftsPopupView::Awake() {
    PopupView::Awake();
    // Hooked before the first SetMode, which runs before the popup's first frame.
    auto link = [this](engine::Ref<engine::UIToggle>& toggle, engine::Ref<engine::GameObject>& tab) {
        engine::UIToggle* t = toggle.Get();
        if (!t) return;
        engine::Ref<engine::UIToggle> toggleRef(t);
        engine::Ref<engine::GameObject> tabRef = tab;
        // Add is used here where other places use Set, so handlers already on the toggle stay.
        // Each tab simply follows its own toggle, which hides the old tab when its toggle goes
        // off.
        engine::EventDelegate::Add(t->onChange, [toggleRef, tabRef] {
            engine::UIToggle* changed = toggleRef.Get();
            if (engine::GameObject* shown = tabRef.Get(); changed && shown) shown->SetActive(changed->value());
        }, false, this);
    };
    link(claimToggle, claimTab);
    link(sendToggle, sendTab);
    link(requestToggle, requestTab);
}

void GiftsPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("claimToggle", claimToggle);
    f.Ref("sendToggle", sendToggle);
    f.Ref("requestToggle", requestToggle);
    f.Ref("claimTab", claimTab);
    f.Ref("sendTab", sendTab);
    f.Ref("requestTab", requestTab);
}

void GiftsPopupController::Setup(GiftPopupMode mode, PlayFabManager* backend, BingoResourcesManager* resources,
                                 PopupsManager* popups, GiftsList* gifts, const std::string& playerName,
                                 LoadingScreen* wait, std::shared_ptr<IRewardHelper> rewardHelper, FriendsList* friends,
                                 ITimeProvider* clock, IAnalyticHelper* analytic, bool inVipClub) {
    // Stored for HandleError and for the add-friends click, which both run after this call.
    popupsManager = popups;
    friendsList = friends;
    engine::Ref<GiftsPopupController> ref(this);
    auto onError = [ref] {
        if (auto* self = ref.Get()) self->HandleError();
    };
    std::shared_ptr<const SocialConfig> config;
    // Makes a pointer to the list's own configuration that owns nothing: it neither copies the
    // settings nor keeps them alive. GiftsList therefore has to outlive the tabs that hold it.
    if (gifts) config = std::shared_ptr<const SocialConfig>(std::shared_ptr<const SocialConfig>{}, &gifts->Config());
    if (ClaimingGiftsTabController* tab = claimingGiftsTabController.Get()) {
        // The tab's events are connected before it is set up, so an error it raises early still
        // reaches HandleError.
        subscriptions.push_back(tab->Error.Add(onError));
        // The claim tab does not know the send tab; its button goes through this controller, which
        // makes the switch.
        subscriptions.push_back(tab->SendButtonClicked.Add([ref] {
            auto* self = ref.Get();
            if (SendingGiftsTabController* send = self ? self->sendingGiftsTabController.Get() : nullptr) send->ActivateTab();
        }));
        subscriptions.push_back(tab->AddFriendsButtonClicked.Add([ref] {
            auto* self = ref.Get();
            if (PopupsManager* p = self ? self->popupsManager.Get() : nullptr)
                p->ShowAddFriendsPopup(self->friendsList, self->imageLoadersQueue.Get());
        }));
        tab->Setup(backend, wait, rewardHelper, config, popups, playerName, clock, gifts, analytic, inVipClub, resources);
    }
    if (SendingGiftsTabController* tab = sendingGiftsTabController.Get()) {
        subscriptions.push_back(tab->Error.Add(onError));
        tab->Setup(gifts, playerName, friends, popups, clock, wait, analytic);
    }
    if (RequestingGiftsTabController* tab = requestingGiftsTabController.Get()) {
        subscriptions.push_back(tab->Error.Add(onError));
        // The player's own backend id goes into the shared link as the sender. Without a backend
        // it is empty.
        tab->Initialize(backend ? backend->PlayFabId() : std::string(), playerName, config, analytic, wait);
    }
    // Comes after the tabs have their data, because choosing a mode activates a tab, and its Start
    // relies on what Setup stored.
    if (auto* view = dynamic_cast<GiftsPopupView*>(PopupView())) view->SetMode(mode);
    if (analytic) analytic->SendEvent("gift_center_popup");
}

void GiftsPopupController::HandleError() {
    // The connection message is requested before this popup hides, so the player learns why it
    // closes. An error in one of the tabs closes the whole popup.
    if (PopupsManager* p = popupsManager.Get()) p->TryShowCheckInternetConnectionPopup(true);
    HideInternal(false);
}

void GiftsPopupController::Reflect(engine::Fields& f) {
    // The base class reads its own fields first; the names below are added by this popup.
    AnimatedPopupController::Reflect(f);
    f.Ref("claimingGiftsTabController", claimingGiftsTabController);
    f.Ref("sendingGiftsTabController", sendingGiftsTabController);
    f.Ref("requestingGiftsTabController", requestingGiftsTabController);
    f.Ref("imageLoadersQueue", imageLoadersQueue);
}

// Ties the names used in templates to the component types. It has to run before a template that
// uses one of these names is loaded.
void RegisterGiftsPopupComponents() {
    using R = engine::ComponentRegistry;
    R::Register<InvitationRewardItemView>("InvitationRewardItemView");
    // The empty function stands in for Reflect: the item has no template fields and gets its data
    // through Initialize. The same goes for SendingGiftItemController below.
    R::Register<InvitationRewardItem>("InvitationRewardItem", [](engine::Component&, engine::Fields&) {});
    R::Register<InvitationRewardsScrollView>("InvitationRewardsScrollView");
    R::Register<ClaimGiftsButton>("ClaimGiftsButton");
    R::Register<GiftsView>("GiftsView");
    R::Register<GiftFromGameView>("GiftFromGameView");
    R::Register<GiftFromVIPView>("GiftFromVIPView");
    R::Register<GiftForInvitationView>("GiftForInvitationView");
    R::Register<ClaimingGiftsTabController>("ClaimingGiftsTabController");
    R::Register<RequestingGiftsTabController>("RequestingGiftsTabController");
    R::Register<SendingGiftItemView>("SendingGiftItemView");
    R::Register<SendingGiftItemController>("SendingGiftItemController", [](engine::Component&, engine::Fields&) {});
    R::Register<GiftsScrollView>("GiftsScrollView");
    R::Register<SendingGiftsTabView>("SendingGiftsTabView");
    R::Register<SendingGiftsTabController>("SendingGiftsTabController");
    R::Register<GiftsPopupView>("GiftsPopupView");
    R::Register<GiftsPopupController>("GiftsPopupController");
}
