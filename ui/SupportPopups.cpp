/*
 * Three dialog popups, each split into a view that turns button clicks into events and a
 * controller that acts on them: contacting support, asking for account deletion, and rating the
 * game. The controllers subscribe during Setup or Start, after fetching the view and casting it to
 * the expected type. Most endings compose a mail or open the store page and then hide the popup.
 * The support and rating mails take their body from one process-wide statistic source, and both
 * check the connection first, leaving the popup open when there is none.
 */
#include "ui/SupportPopups.h"

#include "analytics/Analytic.h"
#include "core/EMail.h"
#include "core/Logger.h"
#include "core/RoutineUtility.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/Configuration.h"
#include "core/config/Localisation.h"
#include "engine/Application.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "ui/PopupsManager.h"

namespace {
// Null labels are skipped, so the Setup methods can pass every label reference without checking it
// first.
void SetText(engine::UILabel* label, const std::string& text) {
    if (label) label->SetText(text);
}

// Rules out only the state where the platform reports no network at all; it does not test whether
// a server answers.
bool IsReachable() {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

// A null manager falls back to the shared instance, which the rate-us controller relies on because
// it keeps no manager of its own. With neither present, nothing is shown.
void ShowConnectionMessage(PopupsManager* popups) {
    if (!popups) popups = PopupsManager::Instance();
    if (popups) popups->TryShowCheckInternetConnectionPopup(true);
}

// A format with {0}; a text that does not format is shown as it is.
std::string FormatOne(const std::string& format, const std::string& value) {
    // The formats come from the localisation, so a malformed one is caught here; otherwise the
    // exception would leave RateUsPopupController::Setup before it had subscribed to its view.
    try {
        return engine::Format(format, value);
    } catch (const std::exception&) {
        return format;
    }
}

// Builds a click callback that raises one event of a view. The member pointer selects the event,
// for example &SupportPopupView::ContactUsClicked, and the view is looked up through a Ref at each
// click, so a click that finds no view does nothing.
template <class View>
std::function<void()> Raise(View* view, engine::Event<> View::*event) {
    engine::Ref<View> self(view);
    return [self, event] {
        if (View* v = self.Get()) (v->*event).Invoke();
    };
}
// A function-local static is created on first use, so the source can be set from start-up code
// whatever the order in which other static objects are initialised.
std::function<std::string()>& UserStatisticSource() {
    static std::function<std::string()> source;
    return source;
}

}  // namespace

// Replaces the previous source; passing an empty function makes UserStatistic return an empty
// string again.
void SupportPopupController::SetUserStatisticSource(std::function<std::string()> source) {
    UserStatisticSource() = std::move(source);
}

// The source runs at each call, so a mail carries the statistic as it is when the button is
// pressed, not as it was when the popup opened.
std::string SupportPopupController::UserStatistic() {
    const auto& source = UserStatisticSource();
    return source ? source() : std::string();
}

// ----- support -----

void SupportPopupView::Setup(const std::string& title, const std::string& description,
                             const std::string& contactUsBtnTitle) {
    SetText(titleLabel.Get(), title);
    SetText(descriptionLabel.Get(), description);
    SetText(contactUsBtnTitleLabel.Get(), contactUsBtnTitle);
    EngineObjectUtility::SetClickHandler(contactUsButton.Get(), Raise(this, &SupportPopupView::ContactUsClicked));
    EngineObjectUtility::SetClickHandler(cleanCacheButton.Get(), Raise(this, &SupportPopupView::CleanCacheClicked));
}

// The base registers its fields first. Each key is a string separate from the member's identifier,
// so renaming a member does not rename its key.
void SupportPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("titleLabel", titleLabel);
    f.Ref("descriptionLabel", descriptionLabel);
    f.Ref("contactUsBtnTitleLabel", contactUsBtnTitleLabel);
    f.Ref("contactUsButton", contactUsButton);
    f.Ref("cleanCacheButton", cleanCacheButton);
}

void SupportPopupController::Setup(PopupsManager* manager) {
    // Stored before the view is checked, so the manager is kept even when the view has another
    // type and the rest of the setup is skipped.
    popupsManager = manager;
    auto* view = dynamic_cast<SupportPopupView*>(PopupView());
    if (!view) return;
    view->Setup(Localisation::GetString("SupportAlert_Title"), Localisation::GetString("SupportAlert_Description"),
                Localisation::GetString("SupportAlert_contactUsBtnTitle"));
    // Both handlers capture this controller, and their subscriptions are kept in its members.
    contactUs = view->ContactUsClicked.Add([this] { OnContactUs(); });
    cleanCache = view->CleanCacheClicked.Add([this] { HideInternal(true); });
}

void SupportPopupController::OnContactUs() {
    // Sent before the connection check, so presses made offline are reported too.
    Analytic::SendEvent("menu_contact_us_clicked");
    // Offline, the popup stays open behind the message and the player can press again once
    // connected.
    if (!IsReachable()) {
        ShowConnectionMessage(popupsManager.Get());
        return;
    }
    EMail::Mail("Support\n", SupportPopupController::UserStatistic());
    HideInternal(true);
}

// ----- delete account -----

void DeleteAccountPopupView::Start() {
    PopupView::Start();
    engine::Ref<DeleteAccountPopupView> self(this);
    // Cancel goes straight to the view's own close handling, while delete is only raised as an
    // event and left to the controller.
    if (engine::UIButton* cancel = cancelButton.Get())
        engine::EventDelegate::Add(cancel->onClick, [self] {
            if (DeleteAccountPopupView* v = self.Get()) v->OnCloseClicked();
        });
    if (engine::UIButton* button = deleteButton.Get())
        engine::EventDelegate::Add(button->onClick, Raise(this, &DeleteAccountPopupView::DeleteButtonClicked));
}

void DeleteAccountPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("deleteButton", deleteButton);
    f.Ref("cancelButton", cancelButton);
}

void DeleteAccountPopupController::Start() {
    AnimatedPopupController::Start();
    // With a view of another type there is no subscription, and the delete button has no effect
    // here.
    if (auto* view = dynamic_cast<DeleteAccountPopupView*>(PopupView()))
        deleteClicked = view->DeleteButtonClicked.Add([this] {
            // The popup hides straight after the mail call; no result of the mail is looked at.
            EMail::DeleteAccountMail();
            HideInternal(true);
        });
}

// ----- rate us -----

void RateUsPopupView::Setup(const std::string& question, const std::string& questionDescription,
                            const std::string& yes, const std::string& no,
                            const std::string& connectWithUsDescription, const std::string& connectWithUsButton,
                            const std::string& shareDescription1, const std::string& shareDescription2,
                            const std::string& rateButton, const std::string& thankDescription,
                            const std::string& thankButton) {
    SetText(doYouLikeQuestionLabel.Get(), question);
    SetText(doYouLikeQuestionDescriptionLabel.Get(), questionDescription);
    // The yes and no captions have no label field of their own, so each is looked up among its
    // button's children. A button without a label is left as it is.
    if (engine::UIButton* b = doYouLikeQuestionYesBtn.Get())
        SetText(b->gameObject().GetComponentInChildren<engine::UILabel>(true), yes);
    if (engine::UIButton* b = doYouLikeQuestionNoBtn.Get())
        SetText(b->gameObject().GetComponentInChildren<engine::UILabel>(true), no);
    SetText(connectWithUsDescriptionLabel.Get(), connectWithUsDescription);
    SetText(connectWithUsBtnTitleLabel.Get(), connectWithUsButton);
    SetText(shareAchDescription1Label.Get(), shareDescription1);
    SetText(shareAchDescription2Label.Get(), shareDescription2);
    SetText(rateOnGoogleBtnTitleLabel.Get(), rateButton);
    SetText(thankDescriptionLabel.Get(), thankDescription);
    SetText(thankOkBtnTitleLabel.Get(), thankButton);
    // The dialog opens on the question page; the answer then decides which page replaces it.
    if (engine::GameObject* g = doYouLikeQuestionGroup.Get()) g->SetActive(true);
    if (engine::GameObject* g = shareAchGroup.Get()) g->SetActive(false);
    if (engine::GameObject* g = thankGroup.Get()) g->SetActive(false);
    // Wires one button to one event of this view and skips a button that is missing.
    auto add = [this](engine::Ref<engine::UIButton>& button, engine::Event<> RateUsPopupView::*event) {
        if (engine::UIButton* b = button.Get()) engine::EventDelegate::Set(b->onClick, Raise(this, event));
    };
    add(doYouLikeQuestionYesBtn, &RateUsPopupView::YesClicked);
    add(doYouLikeQuestionNoBtn, &RateUsPopupView::NoClicked);
    add(connectWithUsBtn, &RateUsPopupView::ConnectWithUsClicked);
    add(rateUsBtn, &RateUsPopupView::RateUsClicked);
}

// Switches pages by comparing each group with the requested one: passing shareAchGroup turns that
// on and the other three off. A null argument matches no existing group, so every group present is
// turned off.
void RateUsPopupView::ShowOnly(engine::GameObject* shown) {
    for (engine::GameObject* g : {doYouLikeQuestionGroup.Get(), connectWithUsGroup.Get(), shareAchGroup.Get(),
                                  thankGroup.Get()})
        if (g) g->SetActive(g == shown);
}

void RateUsPopupView::ShowConnectWithUs() {
    ShowOnly(connectWithUsGroup.Get());
}
void RateUsPopupView::ShowShare() {
    ShowOnly(shareAchGroup.Get());
}
void RateUsPopupView::ShowThank() {
    ShowOnly(thankGroup.Get());
}

void RateUsPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("doYouLikeQuestionGroup", doYouLikeQuestionGroup);
    f.Ref("doYouLikeQuestionLabel", doYouLikeQuestionLabel);
    f.Ref("doYouLikeQuestionDescriptionLabel", doYouLikeQuestionDescriptionLabel);
    f.Ref("doYouLikeQuestionYesBtn", doYouLikeQuestionYesBtn);
    f.Ref("doYouLikeQuestionNoBtn", doYouLikeQuestionNoBtn);
    f.Ref("connectWithUsGroup", connectWithUsGroup);
    f.Ref("connectWithUsDescriptionLabel", connectWithUsDescriptionLabel);
    f.Ref("connectWithUsBtnTitleLabel", connectWithUsBtnTitleLabel);
    f.Ref("connectWithUsBtn", connectWithUsBtn);
    f.Ref("shareAchGroup", shareAchGroup);
    f.Ref("shareAchDescription1Label", shareAchDescription1Label);
    f.Ref("shareAchDescription2Label", shareAchDescription2Label);
    f.Ref("rateOnGoogleBtnTitleLabel", rateOnGoogleBtnTitleLabel);
    f.Ref("rateUsBtn", rateUsBtn);
    f.Ref("thankGroup", thankGroup);
    f.Ref("thankDescriptionLabel", thankDescriptionLabel);
    f.Ref("thankOkBtnTitleLabel", thankOkBtnTitleLabel);
}

// Cast anew at each call, so the event handlers do not hold a view pointer; null when the view has
// another type.
RateUsPopupView* RateUsPopupController::View() {
    return dynamic_cast<RateUsPopupView*>(PopupView());
}

void RateUsPopupController::Setup() {
    RateUsPopupView* view = View();
    if (!view) return;
    using L = Localisation;
    // The question is assembled here, not read from the localisation: an application name of
    // "Game" gives "Do you like Game?". The two FormatOne calls put the store's names into the
    // localised texts.
    view->Setup("Do you like " + Configuration::Instance().applicationNameForDialogs + "?",
                L::GetString("RateUsAlert_doYouLikeQuestionDescription"),
                L::GetString("RateUsAlert_doYouLikeQuestionYesBtn"), L::GetString("RateUsAlert_doYouLikeQuestionNo"),
                L::GetString("RateUsAlert_connectWithUsDescription"), L::GetString("RateUsAlert_connectWithUsBtnTitle"),
                L::GetString("RateUsAlert_shareAchDescription1"),
                FormatOne(L::GetString("RateUsAlert_shareAchDescription2"), "Google Play"),
                FormatOne(L::GetString("RateUsAlert_rateOnGoogleBtnTitle"), "Google"),
                L::GetString("RateUsAlert_thankDescription"), L::GetString("RateUsAlert_thankOkBtnTitle"));
    // "No" leads to the page that offers to write to the team, "yes" to the page with the rate
    // button. Neither answer closes the popup or marks the mission completed.
    no = view->NoClicked.Add([this] {
        if (RateUsPopupView* v = View()) v->ShowConnectWithUs();
    });
    yes = view->YesClicked.Add([this] {
        if (RateUsPopupView* v = View()) v->ShowShare();
    });
    connectWithUs = view->ConnectWithUsClicked.Add([this] { OnConnectWithUs(); });
    rateUs = view->RateUsClicked.Add([this] { OnRateUs(); });
}

void RateUsPopupController::OnConnectWithUs() {
    // Returning here leaves missionCompleted false and the popup open, so a press made offline
    // does not count.
    if (!IsReachable()) {
        ShowConnectionMessage(nullptr);
        return;
    }
    missionCompleted = true;
    EMail::Mail("Rate\n", SupportPopupController::UserStatistic());
    HideInternal(true);
}

void RateUsPopupController::OnRateUs() {
    // Set before hiding, because GetHiddenArguments copies the flag into the result. It does not
    // depend on the store page: without a tag configuration an error is logged, and the popup
    // still hides with the flag true.
    missionCompleted = true;
    if (BingoResourcesManager* tags = BingoResourcesManager::Instance())
        StoreOpenningUtility::OpenRatePage(*tags);
    else
        Logger::LogError("RateUsPopupController: no tag configuration, the store page cannot open",
                         LoggerGroups::UNGROUPED);
    HideInternal(true);
}

// MissionCompleted is true only after the connect or rate button got through; a popup closed on
// the question page reports false.
std::shared_ptr<const EventArgs> RateUsPopupController::GetHiddenArguments() const {
    auto result = std::make_shared<RateUsPopupResult>();
    result->MissionCompleted = missionCompleted;
    return result;
}
