/*
 * Runs the popups shown during and at the end of a bingo round: timed notices, the extra-time
 * offer, and the choice to watch an ad or join VIP. Views receive button taps and template
 * messages and pass them on as events; controllers subscribe to those, act and hide the popup. The
 * extra-time offer sends out a single result, from whichever of button, timer, mini-shop or
 * outside hide settles it first. The ad popup instead leaves its outcome in dialogResult and
 * listens to the offers manager from the start of an offer until it finishes.
 */
#include "round_ui/RoundMessagePopups.h"

#include "analytics/Analytic.h"
#include "core/AudioManager.h"
#include "core/Logger.h"
#include "core/config/BingoResourcesManager.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "monetization/NeedMorePopups.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

namespace {

std::string MultiplierText(int multiplier) {
    return engine::Format("{0}x", multiplier);
}

// Binds a button's taps to a view method by a weak handle, after any handlers the template set.
template <class View>
void Bind(engine::UIButton* button, View* view, void (View::*method)()) {
    // A template may lack the button, and callers pass the null straight in.
    if (!button) return;
    engine::Ref<View> self(view);
    engine::EventDelegate::Add(button->onClick, [self, method] {
        if (View* v = self.Get()) (v->*method)();
    });
}

}  // namespace

// ----- ExtraTimeMessagePopupController -----

void ExtraTimeMessagePopupController::Show() {
    AutoHidedMessagePopupController::Show();
    Analytic::SendEvent("extra_time_popup_show");
}

// ----- multiplier notices -----

void DoublePayoutPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("multiplierLabel", multiplierLabel);
}

void DoubleXPPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("multiplierLabel", multiplierLabel);
}

// Multipliers 2 and 3 have voices of their own; other values, such as 5, get the general one.
const char* DoublePayoutPopupController::VoiceOf(int multiplier) {
    if (multiplier == 2) return "DoublePayout";
    if (multiplier == 3) return "TriplePayout";
    return "BoostedPayout";
}

// Meant for a popup already on screen: the voice plays at once, and the countdown needs an active
// object because a coroutine can't run on an inactive one. On an inactive popup the text is set
// but no timed hide follows.
void DoublePayoutPopupController::Setup(float duration, int value) {
    multiplier = value;
    if (auto* view = GetComponent<DoublePayoutPopupView>())
        if (engine::UILabel* label = view->multiplierLabel.Get()) label->SetText(MultiplierText(value));
    AudioManager::PlayVoice(VoiceOf(value));
    if (gameObject().activeInHierarchy()) StartCoroutine(HideAfter(duration));
}

engine::Routine DoublePayoutPopupController::HideAfter(float duration) {
    co_await engine::WaitForSeconds{duration};
    HideInternal(true);
}

const char* DoubleXPPopupController::VoiceOf(int multiplier) {
    if (multiplier == 2) return "DoubleExperiencePoints";
    if (multiplier == 3) return "TripleExperiencePoints";
    return "BoostedExperiencePoints";
}

// Call this before Show, which picks its voice from the multiplier stored here. Unlike the payout
// notice, it plays nothing and starts no countdown itself.
void DoubleXPPopupController::Initialize(float popupDuration, int value) {
    duration = popupDuration;
    xpMultiplier = value;
    if (auto* view = GetComponent<DoubleXPPopupView>())
        if (engine::UILabel* label = view->multiplierLabel.Get()) label->SetText(MultiplierText(value));
}

void DoubleXPPopupController::Show() {
    AutoHidedMessagePopupController::Show();
    AudioManager::PlayVoice(VoiceOf(xpMultiplier));
}

// ----- the power-up that found no free cell -----

void CantUseBoosterView::Setup(const engine::TemplatePtr& character, engine::GameObject* target) {
    CharacterPopupView::Setup(character);
    // Moved after the base setup, so this position is the last one applied. With no target the
    // bubble stays where it was.
    if (engine::GameObject* bubble = alertRootObject.Get(); bubble && target) bubble->SetPosition(target->position());
}

void CantUseBoosterView::Reflect(engine::Fields& f) {
    CharacterPopupView::Reflect(f);
    f.Ref("alertRootObject", alertRootObject);
}

void CantUseBoosterController::Setup(const engine::TemplatePtr& character, engine::GameObject* target) {
    positionTarget = target;
    if (auto* view = GetComponent<CantUseBoosterView>()) view->Setup(character, target);
}

// ----- the extra-time offer -----

void RoundOverExtraTimePopupView::Awake() {
    PopupView::Awake();
    // The same methods can be reached by message name and, from Start on, by direct binding.
    // Should one tap arrive by both routes, the controller's _closedByButton check drops the
    // second.
    RegisterMessage("OnSkipButtonClicked", [this](const std::optional<std::string>&) { OnSkipButtonClicked(); });
    RegisterMessage("OnAddTimeButtonClicked", [this](const std::optional<std::string>&) { OnAddTimeButtonClicked(); });
}

void RoundOverExtraTimePopupView::Start() {
    PopupView::Start();
    Bind(skipButton.Get(), this, &RoundOverExtraTimePopupView::OnSkipButtonClicked);
    Bind(addTimeButton.Get(), this, &RoundOverExtraTimePopupView::OnAddTimeButtonClicked);
}

void RoundOverExtraTimePopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("skipButton", skipButton);
    f.Ref("addTimeButton", addTimeButton);
}

// Either may be null. With no player AddTime turns to the mini-shop, and with no manager to open
// it the offer ends without extra time.
void RoundOverExtraTimePopupController::Initialize(Player* player, PopupsManager* popupsManager) {
    _player = player;
    _popupsManager = popupsManager;
}

void RoundOverExtraTimePopupController::Start() {
    AnimatedPopupController::Start();
    if (auto* view = GetComponent<RoundOverExtraTimePopupView>()) {
        // Until Start has run, taps reach the view but not this controller.
        skipClicked = view->SkipButtonClicked.Add([this] { Skip(); });
        addTimeClicked = view->AddTimeButtonClicked.Add([this] { AddTime(); });
    }
}

void RoundOverExtraTimePopupController::Show() {
    AnimatedPopupController::Show();
    Analytic::SendEvent("extra_time_timer_show");
    // One countdown at a time: a repeated Show keeps the one already running.
    if (!autoHide && gameObject().activeInHierarchy()) autoHide = StartCoroutine(AutoHide());
}

engine::Routine RoundOverExtraTimePopupController::AutoHide() {
    co_await engine::WaitForSeconds{duration};
    // Cleared because the routine is about to end; a handle left here would keep a later Show from
    // starting a new countdown.
    autoHide = {};
    // Nothing is reported here, since OnHidden sends NoExtraTime for an offer that ran out.
    if (!_closedByButton) HideInternal(true);
}

void RoundOverExtraTimePopupController::StopAutoHide() {
    // Marks the offer as answered by a button, and from here on both AddTime and Skip return at
    // once.
    _closedByButton = true;
    if (autoHide) StopCoroutine(autoHide);
    autoHide = {};
}

bool RoundOverExtraTimePopupController::HasExtraTime() const {
    // A missing player counts as having no extra time.
    Player* p = _player.Get();
    return p && p->ExtraTimesOrVIPInfinity() > 0;
}

void RoundOverExtraTimePopupController::AddTime() {
    // One press counts: a second tap (or a tap while the mini-shop is open) does nothing.
    if (_closedByButton) return;
    // Stopped before the mini-shop opens, so the countdown can't hide the offer while the player
    // is still buying.
    StopAutoHide();
    if (HasExtraTime()) {
        // Reported before hiding, because OnHidden would otherwise send NoExtraTime first and
        // Report drops whatever comes second.
        Report(RoundOverResult::HasExtraTime);
        HideInternal(true);
        return;
    }
    ShowExtraTimeMiniShop();
}

void RoundOverExtraTimePopupController::ShowExtraTimeMiniShop() {
    PopupsManager* manager = _popupsManager.Get();
    // A missing manager and a shop that did not open both give null and share the branch below.
    YouNeedMoreExtraTimePopupController* shop = manager ? manager->ShowYouNeedMoreExtraTimePopup(1) : nullptr;
    if (!shop) {
        // Without the mini-shop there is nothing to wait for: the offer ends without extra time.
        Logger::LogError("The extra-time shop could not be opened; the round goes on without extra time",
                         LoggerGroups::POPUPS_MANAGER);
        Report(RoundOverResult::NoExtraTime);
        HideInternal(true);
        return;
    }
    miniShop = shop;
    // The shop can outlive this offer, so its handler holds a weak handle and does nothing once
    // the offer is gone.
    engine::Ref<RoundOverExtraTimePopupController> self(this);
    miniShopToken = shop->Hidden.AddToken([self](PopupController&, const EventArgs&) {
        RoundOverExtraTimePopupController* offer = self.Get();
        if (!offer) return;
        // Forgotten first, because hiding the offer can lead to OnHidden, which would otherwise
        // try to remove this handler while the shop's event is still being raised.
        offer->miniShopToken = 0;
        offer->miniShop = nullptr;
        // Asked again now that the shop has closed: if the player bought time there, the count is
        // above 0 and the result is HasExtraTime; leaving without buying gives NoExtraTime.
        offer->Report(offer->HasExtraTime() ? RoundOverResult::HasExtraTime : RoundOverResult::NoExtraTime);
        offer->HideInternal(true);
    });
}

void RoundOverExtraTimePopupController::Skip() {
    if (_closedByButton) return;
    StopAutoHide();
    Report(RoundOverResult::NoExtraTime);
    HideInternal(true);
}

void RoundOverExtraTimePopupController::OnHidden() {
    // If the offer is hidden while its mini-shop is open, it lets go of the shop, so closing the
    // shop later has no effect here. A token of 0 means that no handler is attached.
    if (PopupController* shop = miniShop.Get(); shop && miniShopToken) shop->Hidden.Remove(miniShopToken);
    miniShopToken = 0;
    AnimatedPopupController::OnHidden();
    // Run out, closed or backed out of: no extra time. So is an offer hidden while its mini-shop was
    // still open.
    if (!_closedByButton || !reported) Report(RoundOverResult::NoExtraTime);
}

void RoundOverExtraTimePopupController::Report(RoundOverResult result) {
    if (reported) return;
    // Set before the event is raised, so a listener that hides the popup from its own handler
    // can't bring about a second result.
    reported = true;
    OnRoundOverResultSelected(result);
}

void RoundOverExtraTimePopupController::OnRoundOverResultSelected(RoundOverResult result) {
    ResultSelected.Invoke(result);
}

void RoundOverExtraTimePopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Value("duration", duration);
}

// ----- the round-over notice -----

void RoundOverPopupController::Setup(float duration) {
    if (auto* view = GetComponent<RoundOverPopupView>()) view->Setup();
    // The timed hide starts just for an active notice; an inactive one is set up and left as it
    // is.
    if (gameObject().activeInHierarchy()) StartCoroutine(HideAfter(duration));
}

engine::Routine RoundOverPopupController::HideAfter(float duration) {
    co_await engine::WaitForSeconds{duration};
    HideInternal(true);
}

// ----- watch an ad to continue -----

void WatchVideoAdToContinuePopupView::Awake() {
    PopupView::Awake();
    RegisterMessage("OnWatchAdClicked", [this](const std::optional<std::string>&) { OnWatchAdClicked(); });
    RegisterMessage("OnVipClicked", [this](const std::optional<std::string>&) { OnVipClicked(); });
}

void WatchVideoAdToContinuePopupView::Start() {
    PopupView::Start();
    Bind(watchAdToPlayButton.Get(), this, &WatchVideoAdToContinuePopupView::OnWatchAdClicked);
    if (engine::UIButton* button = vipClubButton.Get()) {
        // Bound to OnVipClicked on the template.
        button->gameObject().SetActive(true);
        // Adding a handler here as well would run OnVipClicked twice for one tap.
        return;
    }
    // When there is a resources manager it is the sole source: if it has no such button,
    // Template::Load is not tried and the popup goes without one.
    engine::TemplatePtr source;
    if (BingoResourcesManager* resources = BingoResourcesManager::Instance()) {
        if (auto text = resources->Load(VIP_CLUB_BUTTON_RESOURCES_PATH))
            source = engine::Template::Parse(*text, VIP_CLUB_BUTTON_RESOURCES_PATH);
    } else {
        source = engine::Template::Load(VIP_CLUB_BUTTON_RESOURCES_PATH);
    }
    if (!source) return;
    engine::GameObject* parent = vipClubButtonParent ? vipClubButtonParent.Get() : &gameObject();
    engine::GameObject* made = engine::Instantiate(source, parent);
    if (!made) return;
    // The new button takes its parent's layer all the way down, so it is drawn together with the
    // rest of the popup.
    made->SetLayerRecursively(parent->layer());
    engine::UIButton* button = made->GetComponentInChildren<engine::UIButton>(true);
    vipClubButton = button;
    // Unlike the template's own button, this one gets its handler here. If the made object holds
    // no button, Bind receives null and returns.
    Bind(button, this, &WatchVideoAdToContinuePopupView::OnVipClicked);
}

void WatchVideoAdToContinuePopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("watchAdToPlayButton", watchAdToPlayButton);
    f.Ref("vipClubButton", vipClubButton);
    f.Ref("vipClubButtonParent", vipClubButtonParent);
}

void WatchVideoAdToContinuePopupController::Setup() {
    popupsManager = PopupsManager::Instance();
    offersManager = OffersManager::Instance();
    // The starting value, so a popup closed without a successful offer reads as cancelled.
    dialogResult = Result::Cancel;
    view = GetComponent<WatchVideoAdToContinuePopupView>();
    if (WatchVideoAdToContinuePopupView* v = view.Get()) {
        watchAdClicked = v->WatchAdClicked.Add([this] { WatchAd(); });
        vipClicked = v->VipClicked.Add([this] { JoinVip(); });
    }
}

// May be called at any time: with no manager or no token there is nothing to remove, and the token
// simply ends up at 0.
void WatchVideoAdToContinuePopupController::StopListening() {
    if (OffersManager* offers = offersManager.Get(); offers && offerFinishedToken)
        offers->OfferFinished.Remove(offerFinishedToken);
    offerFinishedToken = 0;
}

void WatchVideoAdToContinuePopupController::EnterOffer(int location) {
    OffersManager* offers = offersManager.Get();
    // Looks the manager up again if the one from Setup is gone or was not there yet.
    if (!offers) offers = OffersManager::Instance();
    offersManager = offers;
    // Pressed again: the handler is replaced, never doubled.
    StopListening();
    bool started = false;
    if (offers) {
        // Subscribed before the offer starts, so a result that arrives during the
        // EnterToOfferLocation call is not missed.
        offerFinishedToken = offers->OfferFinished.AddToken(
            [this](OffersManager&, const OffersManager::OfferFinishedEventArgs& args) { OffersManager_OfferFinished(args); });
        started = offers->EnterToOfferLocation(static_cast<ScenarioLocation>(location), nullptr);
    }
    if (started) return;
    // The offer did not start, so there is no result to wait for. The popup stays open behind the
    // connection notice, and a button can be pressed again.
    StopListening();
    if (PopupsManager* manager = popupsManager.Get()) manager->TryShowCheckInternetConnectionPopup(true);
}

void WatchVideoAdToContinuePopupController::WatchAd() {
    EnterOffer(static_cast<int>(ScenarioLocation::WatchAdToPlayExoticBingo));
}

void WatchVideoAdToContinuePopupController::JoinVip() {
    EnterOffer(static_cast<int>(ScenarioLocation::VIPExotic));
}

void WatchVideoAdToContinuePopupController::OffersManager_OfferFinished(
    const OffersManager::OfferFinishedEventArgs& args) {
    // Offers at other locations raise the same event; they leave the handler in place and the wait
    // goes on.
    if (args.Location != ScenarioLocation::WatchAdToPlayExoticBingo && args.Location != ScenarioLocation::VIPExotic)
        return;
    StopListening();
    // An unsuccessful offer leaves the popup open with dialogResult unchanged. Either button can
    // then try again, since EnterOffer subscribes anew.
    if (!args.SuccessfulResult) return;
    // Set before hiding, so code that reacts to the hide reads this result and not the initial
    // Cancel.
    dialogResult = args.Location == ScenarioLocation::VIPExotic ? Result::VIP : Result::AdWatched;
    HideInternal(false);
}

// The offer handler holds a plain pointer to this controller, so it must be removed here, or the
// offers manager could later call into a destroyed object.
void WatchVideoAdToContinuePopupController::OnDestroy() {
    StopListening();
}
