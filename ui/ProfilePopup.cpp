/*
 * Fills the player's profile popup, reacts to its controls and saves the result. ShowProfilePopup
 * hands the player, levels and backend to the controller, which passes what the view needs to the
 * view; the view fills its fields in Setup and connects its buttons in Start. Country, avatar and
 * the public setting are written to the player while the popup is open. The typed name and a
 * request to connect Facebook wait until the controller hides, when ApplyData stores and sends
 * them.
 */
#include "ui/ProfilePopup.h"

#include <memory>

#include "analytics/Analytic.h"
#include "backend/PlayFabManager.h"
#include "core/RoutineUtility.h"
#include "core/config/BingoConfig.h"
#include "core/config/VipClub.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIInput.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIToggle.h"
#include "player/Player.h"
#include "player/PuzzlesUtility.h"
#include "ui/AvatarViews.h"
#include "ui/CountryFlag.h"
#include "ui/DepthUtility.h"
#include "ui/PopupsManager.h"
#include "ui/ProfileSettingsAvatarPopup.h"
#include "ui/SelectCountryPopup.h"

namespace {
// Tolerates a missing label, so a layout without that label can still be filled.
void SetText(engine::UILabel* label, const std::string& text) {
    if (label) label->SetText(text);
}
}  // namespace

// ----- ProfilePopupView -----

namespace {

// Holds the single availability check shared by all profile views. It starts empty, which Setup
// treats as Facebook not being available.
std::function<bool()>& FacebookAvailability() {
    static std::function<bool()> isAvailable;
    return isAvailable;
}

}  // namespace

void ProfilePopupView::SetFacebookAvailability(std::function<bool()> isAvailable) {
    FacebookAvailability() = std::move(isAvailable);
}

// The fields must be stored before FillView, which reads the player back from the member and
// returns early without one.
void ProfilePopupView::Setup(Player* value, const std::string& id, const LevelsConfig* levels, bool supportsVIP) {
    player = value;
    playFabId = id;
    levelsConfig = levels;
    isGameSupportVIP = supportsVIP;
    // The button shows only if the player is not connected, a check has been set, and that check
    // returns true. A null player counts as not connected. The test for an empty function must
    // precede the call, since calling an empty std::function throws.
    if (engine::UIButton* b = facebookConnectButton.Get())
        b->gameObject().SetActive(!(value && value->ConnectedToFacebook()) && FacebookAvailability() &&
                                  FacebookAvailability()());
    if (PlayerView* v = playerView.Get()) v->Initialize(value);
    FillView();
}

// A missing input gives an empty string, which ApplyData reads as no new name.
std::string ProfilePopupView::UserNameInputValue() const {
    engine::UIInput* input = userNameInput.Get();
    return input ? input->value() : std::string();
}

void ProfilePopupView::FillView() {
    Player* p = player.Get();
    if (!p) return;
    if (engine::UIInput* input = userNameInput.Get()) {
        // The callback holds an engine reference and looks the view up on each change, so it does
        // nothing once the view is gone.
        engine::Ref<ProfilePopupView> self(this);
        engine::EventDelegate::Set(input->onChange, [self] {
            if (ProfilePopupView* view = self.Get()) view->FitNameLabel();
        });
    }
    SetupStatistics(*p);
    SetText(collectionsCompletedLabel.Get(),
            std::to_string(PuzzlesUtility::GetCollectionsCompletedCount(p->Puzzles())));

    bool isPublic = p->PersonalData().IsPublic();
    // Exactly one choice ends up on: a public account sets publicToogle to true and justMeToogle
    // to false, a private one the reverse.
    if (engine::UIToggle* t = isPublic ? publicToogle.Get() : justMeToogle.Get()) t->Set(true, false);
    if (engine::UIToggle* t = isPublic ? justMeToogle.Get() : publicToogle.Get()) t->Set(false, false);
    CountryFlag::ShowAndStore(flagSprite.Get(), p->PersonalData());
    if (engine::UIInput* input = userNameInput.Get())
        input->SetValue(p->PersonalData().CurrentName().value_or(""));
    FitNameLabel();
}

void ProfilePopupView::FitNameLabel() {
    engine::UIInput* input = userNameInput.Get();
    engine::UILabel* label = input ? input->label.Get() : nullptr;
    if (!label) return;
    // Characters, not bytes: a name with accents fits by what the player typed.
    std::size_t characters = 0;
    // Skips UTF-8 continuation bytes, whose top two bits are 10. "José" takes five bytes, but the
    // last one, 0xA9, is not counted, which gives four characters.
    for (unsigned char c : label->text()) characters += (c & 0xC0) != 0x80;
    // A name of exactly NAME_FIT_LENGTH characters already takes the shrinking branch; only
    // shorter ones resize freely.
    if (characters < NAME_FIT_LENGTH) {
        label->SetOverflowMethod(engine::UILabel::Overflow::ResizeFreely);
    } else {
        // The mode first: a label that resizes freely would take its text's width back at once.
        label->SetOverflowMethod(engine::UILabel::Overflow::ShrinkContent);
        label->SetWidth(NAME_FIT_WIDTH);
    }
    label->gameObject().SetLocalPosition({0, 0, 0});
}

void ProfilePopupView::Start() {
    PopupView::Start();
    engine::Ref<ProfilePopupView> self(this);
    // Turns a member function into a click handler that first checks that the view still exists.
    // The reference is copied into each handler, so none depends on this local after Start
    // returns.
    auto on = [self](void (ProfilePopupView::*method)()) {
        return [self, method] {
            if (ProfilePopupView* view = self.Get()) (view->*method)();
        };
    };
    EngineObjectUtility::SetClickHandler(flagButton.Get(), on(&ProfilePopupView::OnCountryClicked));
    EngineObjectUtility::SetClickHandler(avatarButton.Get(), on(&ProfilePopupView::OnAvatarClicked));
    // Only publicToogle has a handler. Its value alone decides the setting, so switching to the
    // other choice is noticed only through publicToogle changing.
    if (engine::UIToggle* t = publicToogle.Get())
        engine::EventDelegate::Set(t->onChange, on(&ProfilePopupView::OnPublicChanged));
    EngineObjectUtility::SetClickHandler(facebookConnectButton.Get(),
                                         on(&ProfilePopupView::OnFacebookConnectClicked));
    EngineObjectUtility::SetClickHandler(userNameChangeButton.Get(), [self] {
        ProfilePopupView* view = self.Get();
        if (engine::UIInput* input = view ? view->userNameInput.Get() : nullptr) input->SetIsSelected(true);
    });
    // Until this is set, clicks on the avatar and the flag do nothing, because their handlers
    // return when there is no manager.
    popupsManager = PopupsManager::Instance();
}

void ProfilePopupView::OnPublicChanged() {
    Player* p = player.Get();
    engine::UIToggle* t = publicToogle.Get();
    if (p && t) p->SetIsPublicAccount(t->value());
}

void ProfilePopupView::OnFacebookConnectClicked() {
    // Set before closing, because hiding leads to ApplyData, which asks the view whether to
    // connect.
    connect = true;
    OnCloseClicked();
}

void ProfilePopupView::OnAvatarClicked() {
    PopupsManager* popups = popupsManager.Get();
    ProfileSettingsAvatarPopupController* popup = popups ? popups->ShowProfileSettingsAvatarPopup() : nullptr;
    if (!popup) return;
    // The choice is read when the avatar popup hides, not while the player browses. The
    // subscription is kept in avatarHidden and dropped on the first hide, so one opening gives one
    // answer.
    avatarHidden = popup->Hidden.Add([this](PopupController& sender, const EventArgs&) {
        avatarHidden.Reset();
        Player* p = player.Get();
        auto* chosen = dynamic_cast<ProfileSettingsAvatarPopupController*>(&sender);
        if (!p || !chosen) return;
        const std::string avatar = chosen->Avatar();
        PersonalData& data = p->PersonalData();
        // Picking the current avatar again neither stores it nor sends the event.
        if (data.CurrentAvatar() != avatar) {
            data.SetCurrentAvatar(avatar);
            Analytic::SendEvent("inventory_change_avatar");
        }
        const auto& facebook = p->FacebookData();
        // The guest avatar follows the choice unless it is the player's Facebook picture. Without
        // Facebook data every choice is stored as the guest avatar, even one that equals the
        // current avatar.
        if (!facebook || avatar != facebook->PictureUrl) data.SetGuestAvatar(avatar);
    });
}

void ProfilePopupView::OnCountryClicked() {
    PopupsManager* popups = popupsManager.Get();
    Player* p = player.Get();
    if (!popups || !p) return;
    // The popup opens with the player's present country, or with an empty code if none is stored.
    SelectCountryPopupController* popup =
        popups->ShowSelectCountryPopup(p->PersonalData().CountryCode().value_or(""));
    if (!popup) return;
    countryHidden = popup->Hidden.Add([this](PopupController& sender, const EventArgs&) {
        countryHidden.Reset();
        Player* p = player.Get();
        auto* chosen = dynamic_cast<SelectCountryPopupController*>(&sender);
        if (!p || !chosen) return;
        // The code must be stored before the flag is refreshed, as ShowAndStore works from the
        // same personal data.
        p->PersonalData().SetCountryCode(chosen->Country());
        CountryFlag::ShowAndStore(flagSprite.Get(), p->PersonalData());
    });
}

void ProfilePopupView::Reflect(engine::Fields& f) {
    // The base class lists its own fields first. Each string below is the name its member is bound
    // by, so it must be kept exactly, including the spelling "Toogle".
    PlayerStatisticsView::Reflect(f);
    f.Ref("userNameInput", userNameInput);
    f.Ref("userNameChangeButton", userNameChangeButton);
    f.Ref("facebookConnectButton", facebookConnectButton);
    f.Ref("avatarButton", avatarButton);
    f.Ref("playerView", playerView);
    f.Ref("flagButton", flagButton);
    f.Ref("flagSprite", flagSprite);
    f.Ref("justMeToogle", justMeToogle);
    f.Ref("publicToogle", publicToogle);
}

// ----- ProfilePopupController -----

void ProfilePopupController::Setup(Player* value, const LevelsConfig* config, bool isGameSupportVIP,
                                   PlayFabManager* backend) {
    player = value;
    playFabManager = backend;
    // Without a backend the profile still opens, with an empty id.
    std::string id = backend ? backend->PlayFabId() : std::string();
    // If the popup's view is of another type the cast gives null; then nothing is filled, and
    // ApplyData later returns without saving.
    view = dynamic_cast<ProfilePopupView*>(PopupView());
    if (ProfilePopupView* v = view.Get()) v->Setup(value, id, config, isGameSupportVIP);
    Analytic::SendEvent("inventory_show");
}

void ProfilePopupController::Hide(bool animate) {
    AnimatedPopupController::Hide(animate);
    // Hide can be called more than once, but the data is applied only the first time. The flag is
    // raised before ApplyData, so a Hide triggered from inside it does not apply the data again.
    if (!applied) {
        applied = true;
        ApplyData();
    }
}

int ProfilePopupController::SetDepth(int depth) {
    // The result is two above what the utility returns: 10 there becomes 12 here.
    return DepthUtility::SetDepth(&gameObject(), depth, 2, false, false) + 2;
}

// Removes control characters, then trims spaces from both ends. Inner spaces stay, so "  Ann Lee\t
// " becomes "Ann Lee". Input with nothing left gives an empty string.
std::string ProfilePopupController::CleanName(std::string_view typed) {
    std::string kept;
    kept.reserve(typed.size());
    for (std::size_t i = 0; i < typed.size(); ++i) {
        // The cast matters: where char is signed, bytes of accented letters would be negative and
        // the test for values below 0x20 would drop them.
        auto c = static_cast<unsigned char>(typed[i]);
        if (c < 0x20 || c == 0x7f) continue;
        // U+0080..U+009F, the second block of control characters.
        if (c == 0xc2 && i + 1 < typed.size()) {
            auto next = static_cast<unsigned char>(typed[i + 1]);
            if (next >= 0x80 && next <= 0x9f) {
                // Steps over the second byte as well; left in, it would be a stray continuation
                // byte and the name would no longer be valid UTF-8.
                ++i;
                continue;
            }
        }
        kept.push_back(static_cast<char>(c));
    }
    // Trimming comes after the filter, so a space that stood behind a control character at either
    // end is removed too. Only the plain space counts here.
    std::size_t first = kept.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    std::size_t last = kept.find_last_not_of(' ');
    return kept.substr(first, last - first + 1);
}

// Saves locally first and talks to the backend afterwards, so a changed name is kept on the player
// even when there is no backend.
void ProfilePopupController::ApplyData() {
    Player* p = player.Get();
    ProfilePopupView* v = view.Get();
    if (!p || !v) return;
    PersonalData& data = p->PersonalData();
    std::string name = CleanName(v->UserNameInputValue());
    // A name that is nothing but spaces and control characters keeps the old one.
    bool nameChanged = !name.empty() && data.CurrentName() != name;
    if (nameChanged) {
        const auto& facebook = p->FacebookData();
        // The second argument is true when there is no Facebook data or the name differs from the
        // Facebook one, and false when the player typed exactly that name.
        data.SetName(name, !facebook || name != facebook->Name);
    }
    PlayFabManager* backend = playFabManager.Get();
    if (!backend) return;
    // Connecting still sends the typed name first, so the Facebook log-in does not drop it.
    if (nameChanged) backend->SetDisplayName(*data.CurrentName());
    if (v->NeedToFacebookConnect()) backend->FacebookLogin();
}

// The popups manager opens the profile here: it hands it the backend.
ProfilePopupController* PopupsManager::ShowProfilePopup() {
    auto path = GetPath(Popup::PROFILE);
    if (!path) return nullptr;
    auto* popup = GetPopup<ProfilePopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // The level settings are null when there is no config; otherwise the pointer is borrowed from
    // it. Setup runs before ShowPopup, so the view is filled by the time it is shown.
    popup->Setup(player.Get(), config ? config->LevelsConfig().get() : nullptr, GameHasVipClub(), playFabManager.Get());
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}
