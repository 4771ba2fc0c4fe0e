/*
 * Implements the actions that stand behind the elements of an offer popup: taking the daily gift,
 * showing the player's items, opening links, inviting friends, sending mail, closing. Each
 * constructor finds its labels and buttons through keys in the action's context and connects the
 * clicks. Actions that show player data fill their labels at once and again when the player
 * reports a change. Actions that finish something for the popup report it through OnProcessed.
 * Those with a running countdown, subscription or share release it in Dispose.
 */
#include "monetization/OfferDisplayActions.h"

#include <limits>
#include <stdexcept>

#include "analytics/IBingoAnalytic.h"
#include "backend/PlayFabManager.h"
#include "backend/TimeManager.h"
#include "core/Constants.h"
#include "core/EMail.h"
#include "core/FormatUtility.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/config/Configuration.h"
#include "core/config/RewardUtility.h"
#include "engine/Application.h"
#include "engine/animation/Animation.h"
#include "engine/runtime/TextLimits.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "monetization/GameLogicAdapter.h"
#include "player/Player.h"
#include "social/ShareDynamicLinksHelper.h"
#include "ui/PopupsManager.h"
#include "ui/RewardView.h"
#include "ui/TimerController.h"

using Keys = Constants::ContextKeys;

namespace {

// Accepts a JSON integer or a string that is an integer as a whole. A missing key, a fraction such
// as 1.5 or a context that is not an object gives no value.
std::optional<std::int64_t> ContextInteger(const Json& context, const std::string& key) {
    if (!context.is_object()) return std::nullopt;
    const Json* entry = JsonIO::FindMember(context, key);
    if (!entry) return std::nullopt;
    if (entry->is_number_integer()) return entry->get<std::int64_t>();
    if (entry->is_string()) {
        const std::string& text = entry->get_ref<const std::string&>();
        try {
            std::size_t used = 0;
            std::int64_t value = std::stoll(text, &used);
            // stoll stops at the first character it cannot use, so "12h" reads 12 with used at 2
            // of 3 characters and is refused. Text without digits or beyond 64 bits throws and
            // also ends as no value.
            if (used == text.size()) return value;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

// True as soon as one of the wanted fields is among the changed ones; an empty change list gives
// false.
bool Names(const std::vector<PlayerField>& fields, std::initializer_list<PlayerField> wanted) {
    for (PlayerField f : fields)
        for (PlayerField w : wanted)
            if (f == w) return true;
    return false;
}

}  // namespace

// ----- DailyGiftAction -----

DailyGiftAction::DailyGiftAction(ActionData dataValue, ElementMapPtr elementsValue, Player* playerValue,
                                 engine::Component* host, PopupsManager* popups, PlayFabManager* playfabValue)
    : OfferPopupAction(std::move(dataValue), std::move(elementsValue)),
      player(playerValue),
      popupsManager(popups),
      playfab(playfabValue),
      contextBehaviour(host) {
    InitializeAdditionalLabels();
    // Read from data, because dataValue has already been moved into the base.
    auto value = ContextInteger(data.context, "Delay");
    // Without a delay the next gift time could not be worked out, so the action refuses to be
    // built.
    if (!value) throw std::invalid_argument("Key Delay was not found in DailyGift OfferAction's context");
    delay = static_cast<std::int32_t>(*value);
    buttonLabel = GetUIElementFromContext<engine::UILabel>(Keys::LABEL_ID);
    timerLabel = GetUIElementFromContext<engine::UILabel>(Keys::TIMER_LABEL_ID);
    button = InitializeButton(Keys::BUTTON_ID, [this] { TakeGift(); });
    animator = GetUIElementFromContext<engine::Animator>(Keys::ANIMATOR_ID);
    // Last, since it needs the labels, button and animator found above.
    UpdateButtonState();
}

// The countdown routine works on this object while the host runs it, so it must be stopped before
// the action goes.
DailyGiftAction::~DailyGiftAction() { StopCountdown(); }

// A tick can come after the due time: due at 1000 and read at 1001 gives -1, which is shown as 0.
std::string DailyGiftAction::FormatWait(std::int64_t seconds) {
    // Whole days stay in the hours, so a wait of more than a day is not shown as a short one.
    return FormatUtility::FormatToTime(std::max<std::int64_t>(0, seconds), FormatUtility::TimeFormat::HMS);
}

// The two labels exclude each other: the button text when the gift is due, the remaining time when
// it is not. Elements the offer lacks are skipped.
void DailyGiftAction::SetEnabled(bool enabled) {
    if (engine::UILabel* t = timerLabel.Get()) t->gameObject().SetActive(!enabled);
    if (engine::UILabel* b = buttonLabel.Get()) b->gameObject().SetActive(enabled);
    if (engine::UIButton* b = button.Get()) b->SetIsEnabled(enabled);
    if (engine::Animator* a = animator.Get()) a->SetBool("animated", enabled);
}

void DailyGiftAction::UpdateButtonState() {
    Player* p = player.Get();
    // With no player data the due time is 0, so the button is enabled at once.
    std::int64_t next = p && p->HasData() ? p->DailyPrizes().GiftNextTime : 0;
    std::int64_t now = TimeManager::UnixTime();
    // The old countdown holds the previous due time and must end before a new one starts, or two
    // would write to the same label.
    StopCountdown();
    if (now >= next) {
        SetEnabled(true);
        return;
    }
    SetEnabled(false);
    if (engine::UILabel* t = timerLabel.Get()) t->SetText(FormatWait(next - now));
    // The first text is set above, because the routine writes its own only after a second. Without
    // an active host no countdown runs.
    if (engine::Component* host = contextBehaviour.Get(); host && host->gameObject().activeInHierarchy())
        countdown = host->StartCoroutine(Countdown(next));
}

// Recomputes the wait from the clock on each tick instead of counting down, so late ticks do not
// add up. With next at 1000 and now at 997 it shows 3 seconds; at 1000 it shows 0 and leaves the
// loop.
engine::Routine DailyGiftAction::Countdown(std::int64_t next) {
    while (true) {
        co_await engine::WaitForSeconds{1.0f};
        std::int64_t now = TimeManager::UnixTime();
        if (engine::UILabel* t = timerLabel.Get()) t->SetText(FormatWait(next - now));
        if (now >= next) break;
    }
    // The routine is about to end by itself, so its handle is cleared and StopCountdown has
    // nothing left to stop.
    countdown = {};
    SetEnabled(true);
}

// If the host is already gone, just the handle is cleared. Repeated calls find it empty and do
// nothing more.
void DailyGiftAction::StopCountdown() {
    if (engine::Component* host = contextBehaviour.Get(); host && countdown) host->StopCoroutine(countdown);
    countdown = {};
}

void DailyGiftAction::TakeGift() {
    Player* p = player.Get();
    if (!p) return;
    std::int64_t now = TimeManager::UnixTime();
    // A gift not due yet (a second tap before the button greys out) gives nothing.
    if (p->HasData() && now < p->DailyPrizes().GiftNextTime) return;
    GameLogicAdapter::AddReward(reward, "DailyGift", true, false, 1);
    // Counted from the moment of taking, not from the old due time: taken at 5000 with a delay of
    // 86400, the next gift is due at 91400. Reward and new time are both set before
    // TrySendChanges, so one send can carry them.
    p->SetDailyGiftTime(now + delay);
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowDailyGift(reward);
    if (PlayFabManager* backend = playfab.Get()) backend->TrySendChanges();
    // Reads the due time back from the player, and starts the new countdown from it.
    UpdateButtonState();
}

void DailyGiftAction::Dispose() { StopCountdown(); }

// ----- UserDaubsAction -----

UserDaubsAction::UserDaubsAction(ActionData dataValue, ElementMapPtr elementsValue, Player* playerValue,
                                 engine::Component* host, ITimeProvider* timeProvider)
    : OfferPopupAction(std::move(dataValue), std::move(elementsValue)), player(playerValue), contextBehaviour(host) {
    auto label = [this](const char* key) { return GetUIElementFromContext<engine::UILabel>(key); };
    // The controllers read the game clock; a provider handed in is not owned here.
    std::shared_ptr<ITimeProvider> clock(timeProvider, [](ITimeProvider*) {});
    if (!timeProvider) clock = nullptr;
    // The timers need a host. Without one both stay null, which Refresh and Dispose check for.
    if (host) {
        autoDaubsTimer = std::make_unique<TimerController>(GetObjectFromContext(Keys::AUTO_DAUBS_ENABLED_VIEW_ID),
                                                           GetObjectFromContext(Keys::AUTO_DAUBS_DISABLED_VIEW_ID),
                                                           label(Keys::AUTO_DAUBS_LABEL_ID), host, clock);
        daubHintsTimer = std::make_unique<TimerController>(GetObjectFromContext(Keys::DAUB_HINTS_ENABLED_VIEW_ID),
                                                           GetObjectFromContext(Keys::DAUB_HINTS_DISABLED_VIEW_ID),
                                                           label(Keys::DAUB_HINTS_LABEL_ID), host, clock);
    }
    unlockKeysEnabledView = GetObjectFromContext(Keys::UNLOCK_KEYS_ENABLED_VIEW_ID);
    unlockKeysDisabledView = GetObjectFromContext(Keys::UNLOCK_KEYS_DISABLED_VIEW_ID);
    unlockKeysLabel = label(Keys::UNLOCK_KEYS_LABEL_ID);
    extraTimesEnabledView = GetObjectFromContext(Keys::EXTRA_TIMES_ENABLED_VIEW_ID);
    extraTimesDisabledView = GetObjectFromContext(Keys::EXTRA_TIMES_DISABLED_VIEW_ID);
    extraTimesLabel = label(Keys::EXTRA_TIMES_LABEL_ID);
    if (playerValue)
        entitiesChanged = playerValue->EntitiesChanged.Add([this](const std::vector<PlayerField>& fields, bool) {
            // Purchases covers the two timers, Keys and ExtraTimes the two counters. Other changes
            // do not touch these views.
            if (Names(fields, {PlayerField::Purchases, PlayerField::Keys, PlayerField::ExtraTimes})) Refresh();
        });
    // The subscription reports changes alone, so the present state has to be shown once by hand.
    Refresh();
}

UserDaubsAction::~UserDaubsAction() { Dispose(); }

// Without a label nothing is changed, the two views included. With a count of 0 the label keeps
// its old text and the disabled view takes over.
void UserDaubsAction::SetItem(engine::GameObject* enabledView, engine::GameObject* disabledView,
                              engine::UILabel* label, std::int64_t count) {
    if (!label) return;
    bool has = count > 0;
    if (has) {
        // The largest 64-bit value stands for an endless supply and is shown as the infinity sign;
        // other counts are shortened with a metric prefix.
        label->SetText(count == std::numeric_limits<std::int64_t>::max() ? std::string("\u221e")
                                                                         : FormatUtility::FormatWithMetricPrefix(count));
    }
    if (enabledView) enabledView->SetActive(has);
    if (disabledView) disabledView->SetActive(!has);
}

// Until the player has data the elements stay as the prefab set them.
void UserDaubsAction::Refresh() {
    Player* p = player.Get();
    if (!p || !p->HasData()) return;
    if (autoDaubsTimer) autoDaubsTimer->SetTime(p->Purchases().AutoDaubsTime);
    if (daubHintsTimer) daubHintsTimer->SetTime(p->Purchases().DaubHintsTime);
    SetItem(unlockKeysEnabledView.Get(), unlockKeysDisabledView.Get(), unlockKeysLabel.Get(), p->Keys());
    SetItem(extraTimesEnabledView.Get(), extraTimesDisabledView.Get(), extraTimesLabel.Get(),
            p->ExtraTimesOrVIPInfinity());
}

void UserDaubsAction::Dispose() {
    // Comes first, so that a change of the player cannot start the timers again after they are
    // stopped.
    entitiesChanged.Reset();
    if (autoDaubsTimer) autoDaubsTimer->StopCountdown();
    if (daubHintsTimer) daubHintsTimer->StopCountdown();
}

// ----- UserPowerupsAction -----

UserPowerupsAction::UserPowerupsAction(ActionData dataValue, ElementMapPtr elementsValue, Player* playerValue)
    : OfferPopupAction(std::move(dataValue), std::move(elementsValue)), player(playerValue) {
    if (playerValue)
        entitiesChanged = playerValue->EntitiesChanged.Add([this](const std::vector<PlayerField>& fields, bool) {
            // Changes that do not name the power-ups are skipped.
            if (Names(fields, {PlayerField::Powerups})) FillLabels();
        });
    FillLabels();
}

void UserPowerupsAction::FillLabels() {
    Player* p = player.Get();
    if (!p || !p->HasData()) return;
    // Pairs each power-up with the context key of its label. The key names do not always follow
    // the type names, as with DoubleMoney and DOUBLE_PAYOUT_ID. A new power-up needs a row here to
    // be shown.
    static const std::pair<PowerUpType, const char*> labels[] = {
        {PowerUpType::InstantBingo, Keys::INSTANT_BINGO_ID}, {PowerUpType::DoubleWildCell, Keys::DOUBLE_WILD_CELL_ID},
        {PowerUpType::DoubleXp, Keys::DOUBLE_XP_ID},         {PowerUpType::DoubleMoney, Keys::DOUBLE_PAYOUT_ID},
        {PowerUpType::WildCell, Keys::WILD_CELL_ID},         {PowerUpType::ChestCell, Keys::CHEST_CELL_ID},
        {PowerUpType::MoneyCell, Keys::COINS_CELL_ID},
    };
    for (const auto& [type, key] : labels)
        if (auto* label = GetUIElementFromContext<engine::UILabel>(key))
            label->SetText(std::to_string(p->GetPowerupsCount(type)));
}

void UserPowerupsAction::Dispose() { entitiesChanged.Reset(); }

// ----- LinkAction -----

LinkAction::LinkAction(ActionData dataValue, ElementMapPtr elementsValue)
    : OfferPopupAction(std::move(dataValue), std::move(elementsValue)) {
    InitializeButton(Keys::BUTTON_ID, [this] { Open(); });
}

// Compares the scheme without regard to case by lowering the url's characters, so the prefixes
// themselves must be written in lower case.
bool LinkAction::IsAllowedUrl(const std::string& url) {
    auto startsWith = [&url](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return (startsWith("https://") && url.size() > 8) || (startsWith("market://") && url.size() > 9);
}

void LinkAction::Open() {
    auto url = ContextText(Keys::URL_ID);
    if (!url) return;
    // The address comes from the offer's data, so it is checked on each tap before the system gets
    // it.
    if (!IsAllowedUrl(*url)) {
        Logger::LogError("The offer link " + engine::Excerpt(*url) + " is neither https nor a store link",
                         LoggerGroups::OFFERS_MANAGER);
        return;
    }
    engine::Application::OpenURL(*url);
}

// ----- InviteFriendsAction -----

namespace {

// A share through the dynamic links: the link made short by the service, then the share sheet.
class DynamicLinkShare : public InviteLinkShare {
public:
    explicit DynamicLinkShare(const InviteLinkSettings& s)
        : helper(s.shareLink, s.iosBundleIdentifier, s.iosAppId, s.androidBundleIdentifier, s.senderId, s.senderName,
                 s.applicationName, s.analytic) {
        // Passes the helper's result on as the share's own event, so the action needs to know just
        // InviteLinkShare.
        relay = helper.Finished.Add([this](bool result) { Finished.Invoke(result); });
    }
    void Share() override { helper.Share(); }

private:
    ShareDynamicLinksHelper helper;
    // Declared after the helper and therefore destroyed before it, so the handler is gone when the
    // helper goes.
    engine::Subscription relay;
};

InviteFriendsAction::LinkShareMaker DynamicLinksMaker() {
    return [](const InviteLinkSettings& settings) { return std::make_unique<DynamicLinkShare>(settings); };
}

// One maker for all invite actions. It is a static inside a function, so it is created at first
// use and does not depend on the order in which globals are set up.
InviteFriendsAction::LinkShareMaker& LinkShareMakerSlot() {
    static InviteFriendsAction::LinkShareMaker maker = DynamicLinksMaker();
    return maker;
}

}  // namespace

// Replaces the way links are shared from the next tap on; an empty maker brings back the dynamic
// links.
void InviteFriendsAction::SetLinkShareMaker(LinkShareMaker maker) {
    LinkShareMakerSlot() = maker ? std::move(maker) : DynamicLinksMaker();
}

InviteFriendsAction::InviteFriendsAction(ActionData dataValue, ElementMapPtr elementsValue, IAnalyticHelper* analytic,
                                         PlayFabManager* playFab, std::string name, PopupsManager* popups,
                                         const SocialConfig* social, LoadingScreen* loading)
    : OfferPopupAction(std::move(dataValue), std::move(elementsValue)),
      analyticHelper(analytic),
      playFabManager(playFab),
      playerName(std::move(name)),
      popupsManager(popups),
      socialConfig(social),
      loadingScreen(loading) {
    InitializeAdditionalLabels();
    InitializeButton(Keys::BUTTON_ID, [this] { ShareLink(); });
}

InviteFriendsAction::~InviteFriendsAction() { Dispose(); }

void InviteFriendsAction::Dispose() {
    // Released first, so a result that arrives later no longer reaches this action. The wait view
    // is hidden only if a share is running; after a second call sharing is already false.
    finished.Reset();
    // A screen that goes while its share runs must not leave the input switched off.
    if (sharing)
        if (LoadingScreen* loading = loadingScreen.Get()) loading->HideWaitView();
    sharing = false;
}

void InviteFriendsAction::ShowCheckInternet() {
    if (PopupsManager* popups = popupsManager.Get()) popups->TryShowCheckInternetConnectionPopup(true);
}

void InviteFriendsAction::ShareLink() {
    // One share at a time: a further tap during a share is ignored and sends no analytics event.
    if (sharing) return;
    if (analyticHelper) analyticHelper->SendEvent("native_share_button_o");
    PlayFabManager* playFab = playFabManager.Get();
    std::string senderId = playFab ? playFab->PlayFabId() : std::string();
    // The link has to name its sender, so without an id no share is started and the player is
    // asked to check the connection.
    if (senderId.empty()) {
        if (analyticHelper) analyticHelper->SendEvent("PlayFabId is null");
        ShowCheckInternet();
        return;
    }
    const Configuration& configuration = Configuration::Instance();
    InviteLinkSettings settings;
    if (socialConfig) settings.shareLink = socialConfig->ShareLink;
    settings.iosBundleIdentifier = configuration.iosBundleIdentifier;
    settings.iosAppId = configuration.iosAppId;
    settings.androidBundleIdentifier = configuration.androidBundleIdentifier;
    settings.senderId = senderId;
    settings.senderName = playerName;
    settings.applicationName = configuration.applicationNameForDialogs;
    settings.analytic = analyticHelper;
    const LinkShareMaker& maker = LinkShareMakerSlot();
    // The previous share has finished (sharing is false), so it can go now.
    share = maker ? maker(settings) : nullptr;
    // A maker may return nothing. The failure is reported as processed with 0, before sharing or
    // the wait view is set, so there is nothing to undo.
    if (!share) {
        Logger::LogError("FAILURE: InviteFriends: the invitation link could not be made", LoggerGroups::OFFERS_MANAGER);
        ShowCheckInternet();
        OnProcessed(OfferActionEventArgs(nullptr, 1, 0, false));
        return;
    }
    // Flag, wait view and subscription all come before Share(). If the share finished within that
    // call, a later flag would make Share_Finished drop the result and a later subscription would
    // miss it.
    sharing = true;
    if (LoadingScreen* loading = loadingScreen.Get()) loading->ShowWaitView("InviteFriends");
    finished = share->Finished.Add([this](bool result) { Share_Finished(result); });
    share->Share();
}

// Takes one result per share. The share object is kept here, since this call comes from its own
// event; the next ShareLink replaces it.
void InviteFriendsAction::Share_Finished(bool result) {
    if (!sharing) return;
    sharing = false;
    finished.Reset();
    if (LoadingScreen* loading = loadingScreen.Get()) loading->HideWaitView();
    if (!result) ShowCheckInternet();
    // Both outcomes are reported, with 1 for a completed share and 0 for a failed one. It comes
    // last, when the flag and the wait view are already restored.
    OnProcessed(OfferActionEventArgs(nullptr, 1, result ? 1 : 0, false));
}

// ----- RequestButtonAction -----

RequestButtonAction::RequestButtonAction(ActionData dataValue, ElementMapPtr elementsValue, PopupsManager* popups,
                                         FriendsList* friends, GiftsList* gifts)
    : OfferPopupAction(std::move(dataValue), std::move(elementsValue)),
      popupsManager(popups),
      friendsList(friends),
      giftsList(gifts) {
    InitializeButton(Keys::BUTTON_ID, [this] { OpenRequests(); });
}

void RequestButtonAction::OpenRequests() {
    // Opens the gifts popup in request mode with the two lists given at construction; without a
    // popups manager the tap does nothing.
    if (PopupsManager* popups = popupsManager.Get())
        popups->ShowGiftsPopup(friendsList, giftsList, GiftPopupMode::Request);
}

// ----- MailAction -----

MailAction::MailAction(ActionData dataValue, ElementMapPtr elementsValue)
    : OfferPopupAction(std::move(dataValue), std::move(elementsValue)) {
    InitializeButton(Keys::BUTTON_ID, [this] { Send(); });
}

// The title from the context, or a fixed text when the offer gives none.
std::string MailAction::Source() const { return ContextText(Keys::MAIL_TITLE).value_or("Offer\n"); }

void MailAction::Send() {
    EMail::Mail(Source(), GameLogicAdapter::GetSmallUserStatistic());
    // Reported as done once the mail call returns; whether the player really sent it is not known
    // here.
    OnProcessed(OfferActionEventArgs(nullptr, 1, 1, false));
}

// ----- CloseAction, ConfirmAction, DescriptionAction -----

CloseAction::CloseAction(ActionData dataValue, ElementMapPtr elementsValue)
    : OfferPopupAction(std::move(dataValue), std::move(elementsValue)) {
    // Reports zeros, unlike the mail action: nothing was given or done.
    InitializeButton(Keys::BUTTON_ID, [this] { OnProcessed(OfferActionEventArgs(nullptr, 0, 0, false)); });
}

// Inherits the button from CloseAction, so confirming is reported in the same way as closing. This
// constructor adds the prize text, the message and the reward view.
ConfirmAction::ConfirmAction(ActionData dataValue, ElementMapPtr elementsValue, const RewardDictionary& rewardDictionary)
    : CloseAction(std::move(dataValue), std::move(elementsValue)) {
    InitializeLabel(Keys::LABEL_ID, RewardUtility::GetPrizeText(rewardDictionary, data.context));
    // An offer without a message leaves the label's own text in place.
    if (auto message = ContextText(Keys::MESSAGE_TEXT)) InitializeLabel(Keys::MESSAGE_LABEL_ID, *message);
    reward = rewardDictionary;
    if (auto* view = GetUIElementFromContext<OfferRewardView>(Keys::REWARD_VIEW_ID)) view->Initialize(reward, 1);
}

DescriptionAction::DescriptionAction(ActionData dataValue, ElementMapPtr elementsValue)
    : OfferPopupAction(std::move(dataValue), std::move(elementsValue)) {
    // A description may come without a context, and then there are no further labels to look up.
    if (!data.context.is_null()) InitializeAdditionalLabels();
}
