/*
 * Declares the view and controller pairs of the support, delete-account and rate-us popups, plus
 * the result the last one reports. A view owns the widget references and exposes clicks as events;
 * its controller subscribes to them and decides what happens. The support and rate-us controllers
 * need their Setup called to fill and connect the view, while the delete-account pair connects
 * itself in Start.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Event.h"
#include "engine/ui/UIButton.h"
#include "ui/EventArgs.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class UILabel;
}
class PopupsManager;

// ----- support -----

class SupportPopupView : public PopupView {
public:
    // Raised by the two buttons once Setup has attached their click handlers.
    engine::Event<> ContactUsClicked;
    engine::Event<> CleanCacheClicked;

    void Setup(const std::string& title, const std::string& description, const std::string& contactUsBtnTitle);

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UILabel> titleLabel, descriptionLabel, contactUsBtnTitleLabel;
    engine::Ref<engine::UIButton> contactUsButton, cleanCacheButton;
};

// Contact us composes a support mail (or asks to check the connection); clean cache only closes.
class SupportPopupController : public AnimatedPopupController {
public:
    // The player's short statistic the support and rate-us mails carry; the start-up sets it when it
    // registers the popups (core/startup/PopupComponents.cpp). None: the mails carry an empty one.
    static void SetUserStatisticSource(std::function<std::string()> source);
    // Returns an empty string while no source is set.
    static std::string UserStatistic();

    // The manager is used to show the connection message when contact us is pressed offline.
    void Setup(PopupsManager* popupsManager);

private:
    void OnContactUs();

    engine::Ref<PopupsManager> popupsManager;
    engine::Subscription contactUs, cleanCache;
};

// ----- delete account -----

class DeleteAccountPopupView : public PopupView {
public:
    // The cancel button has no event here, since the view closes itself.
    engine::Event<> DeleteButtonClicked;

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> deleteButton;
    engine::Ref<engine::UIButton> cancelButton;  // may be absent

protected:
    void Start() override;
};

// Delete composes the mail that asks support to delete the backend account.
class DeleteAccountPopupController : public AnimatedPopupController {
protected:
    void Start() override;

private:
    engine::Subscription deleteClicked;
};

// ----- rate us -----

// The result the rate-us popup hands to its Hidden listeners.
class RateUsPopupResult : public EventArgs {
public:
    bool MissionCompleted = false;
};

// A dialog of four pages, each under its own group object. Setup fills the texts of all pages at
// once, and the Show methods then only switch groups.
class RateUsPopupView : public PopupView {
public:
    engine::Event<> NoClicked;
    engine::Event<> YesClicked;
    engine::Event<> ConnectWithUsClicked;
    engine::Event<> RateUsClicked;

    // Takes texts that are already localised and formatted, and shows the question page.
    void Setup(const std::string& question, const std::string& questionDescription, const std::string& yes,
               const std::string& no, const std::string& connectWithUsDescription,
               const std::string& connectWithUsButton, const std::string& shareDescription1,
               const std::string& shareDescription2, const std::string& rateButton,
               const std::string& thankDescription, const std::string& thankButton);
    // Each of these three shows its own page and hides the others.
    void ShowConnectWithUs();
    void ShowShare();
    void ShowThank();

    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> doYouLikeQuestionGroup;
    engine::Ref<engine::UILabel> doYouLikeQuestionLabel, doYouLikeQuestionDescriptionLabel;
    engine::Ref<engine::UIButton> doYouLikeQuestionYesBtn, doYouLikeQuestionNoBtn;
    engine::Ref<engine::GameObject> connectWithUsGroup;
    engine::Ref<engine::UILabel> connectWithUsDescriptionLabel, connectWithUsBtnTitleLabel;
    engine::Ref<engine::UIButton> connectWithUsBtn;
    engine::Ref<engine::GameObject> shareAchGroup;
    engine::Ref<engine::UILabel> shareAchDescription1Label, shareAchDescription2Label, rateOnGoogleBtnTitleLabel;
    engine::Ref<engine::UIButton> rateUsBtn;
    engine::Ref<engine::GameObject> thankGroup;
    engine::Ref<engine::UILabel> thankDescriptionLabel, thankOkBtnTitleLabel;

private:
    // Expects one of the four group objects; null hides them all.
    void ShowOnly(engine::GameObject* group);
};

class RateUsPopupController : public AnimatedPopupController {
public:
    // Fills the view and subscribes to its four events; does nothing when the view is not a
    // RateUsPopupView.
    void Setup();
    // True once the player has gone on to the mail or the store page.
    bool MissionCompleted() const { return missionCompleted; }

protected:
    std::shared_ptr<const EventArgs> GetHiddenArguments() const override;

private:
    RateUsPopupView* View();
    void OnConnectWithUs();
    void OnRateUs();

    // Starts false and is never reset here, so it holds for the controller's whole life.
    bool missionCompleted = false;
    engine::Subscription no, yes, connectWithUs, rateUs;
};
