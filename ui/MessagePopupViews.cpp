/*
 * Fills the popup views with texts, figures and rewards, and turns button clicks into the events
 * that the controllers listen to. Awake binds the buttons once, while the Setup methods may run
 * again on the same view, so they replace the earlier figure and text. References to labels,
 * containers and reward views may be empty, and each is tested before use so that a template can
 * leave parts out. A figure is a copy of a template placed under a container, and the view
 * remembers it in order to remove it at the next set-up.
 */
#include "ui/MessagePopupViews.h"

#include <cstdlib>

#include "engine/Debug.h"
#include "engine/World.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIWidget.h"
#include "ui/RewardView.h"

namespace {
// An optional that holds an empty string still counts as a text and blanks the label; only none is
// skipped.
void SetText(engine::UILabel* label, const std::optional<std::string>& text) {
    if (label && text) label->SetText(*text);
}

// A copy of the template under the container, keeping the template's own placement.
engine::GameObject* PlaceCopy(const engine::TemplatePtr& source, engine::GameObject& container) {
    return engine::Instantiate(source, &container, engine::Placement::Keep);
}
}  // namespace

// ----- MessagePopupView -----

void MessagePopupView::Awake() {
    PopupView::Awake();
    // The handlers capture this Ref and test it at each click instead of holding a raw pointer, so
    // a click with no view behind it does nothing.
    engine::Ref<MessagePopupView> self(this);
    if (engine::UIButton* ok = confirmBtn.Get())
        engine::EventDelegate::Set(ok->onClick, [self] {
            if (MessagePopupView* view = self.Get()) view->OnOkClick();
        });
    // Cancel goes through the inherited close handler and has no event of its own, so the
    // controller treats it like any other close.
    if (engine::UIButton* cancel = cancelBtn.Get())
        engine::EventDelegate::Set(cancel->onClick, [self] {
            if (MessagePopupView* view = self.Get()) view->OnCloseClicked();
        });
}

void MessagePopupView::Setup(const std::optional<std::string>& message,
                             const std::optional<std::string>& confirmBtnTitle,
                             const std::optional<std::string>& confirmTitle) {
    SetMessage(message);
    SetConfirmBtnTitle(confirmBtnTitle);
    SetTitle(confirmTitle);
}

void MessagePopupView::SetMessage(const std::optional<std::string>& message) {
    SetText(messageLabel.Get(), message);
}
void MessagePopupView::SetConfirmBtnTitle(const std::optional<std::string>& text) {
    SetText(confirmBtnLabel.Get(), text);
}
void MessagePopupView::SetTitle(const std::optional<std::string>& text) {
    SetText(title.Get(), text);
}

bool MessagePopupView::HasCancelButton() const {
    engine::UIButton* cancel = cancelBtn.Get();
    // The order matters: the button must exist and not be destroyed before its object is asked.
    // activeInHierarchy is also false when a parent is switched off, so a button inside a hidden
    // group does not count.
    return cancel && !cancel->IsDestroyed() && cancel->gameObject().activeInHierarchy();
}

void MessagePopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("title", title);
    f.Ref("messageLabel", messageLabel);
    f.Ref("confirmBtnLabel", confirmBtnLabel);
    f.Ref("confirmBtn", confirmBtn);
    f.Ref("cancelBtn", cancelBtn);
}

// ----- CharacterMessagePopupView -----

void CharacterMessagePopupView::Setup(const engine::TemplatePtr& characterTemplate) {
    InstantiateCharacter(characterTemplate);
}

void CharacterMessagePopupView::Setup(const std::optional<std::string>& message,
                                      const std::optional<std::string>& confirmBtnTitle,
                                      const std::optional<std::string>& confirmTitle,
                                      const engine::TemplatePtr& characterTemplate) {
    MessagePopupView::Setup(message, confirmBtnTitle, confirmTitle);
    InstantiateCharacter(characterTemplate);
}

void CharacterMessagePopupView::InstantiateCharacter(const engine::TemplatePtr& characterTemplate) {
    engine::GameObject* container = characterContainer.Get();
    // Tested before the old figure is removed, so a call without a template leaves the present
    // figure standing.
    if (!characterTemplate || !container) return;
    // A popup set up again (shown again in Unique mode) swaps its figure instead of piling up copies.
    if (engine::GameObject* old = character.Get()) engine::DestroyImmediate(old);
    engine::GameObject* copy = PlaceCopy(characterTemplate, *container);
    if (!copy) return;
    // The copy arrives with its template's layers; giving the whole tree the container's layer
    // lets it be drawn together with the rest of the popup.
    copy->SetLayerRecursively(container->layer());
    character = copy;
}

void CharacterMessagePopupView::Reflect(engine::Fields& f) {
    MessagePopupView::Reflect(f);
    f.Ref("characterContainer", characterContainer);
}

// ----- NotificationPopupView -----

void NotificationPopupView::Setup(const engine::TemplatePtr& characterTemplate,
                                  const std::string& messageText, const std::string& buttonText,
                                  const std::string& titleText, const RewardDictionary& reward) {
    // The figure is optional, but a missing reward view is logged as an error; the texts and the
    // layout below are still done in that case.
    InstantiateCharacter(characterTemplate);
    if (OfferRewardView* view = rewardView.Get())
        view->Initialize(reward, 1);
    else
        engine::Debug::LogError("The notification box '" + gameObject().Path() + "' has no reward view");
    if (engine::UILabel* label = messageLabel.Get()) label->SetText(messageText);
    if (engine::UILabel* label = confirmBtnLabel.Get()) label->SetText(buttonText);
    if (engine::UILabel* label = title.Get()) {
        // Switched in both directions, so a box set up first without a title and later with one
        // shows it again.
        label->gameObject().SetActive(!titleText.empty());
        if (!titleText.empty()) label->SetText(titleText);
    }
    // Comes last, since the reward, the texts and the title's visibility can all change the sizes
    // that the table lays out.
    if (engine::UITable* t = table.Get()) t->Reposition();
}

void NotificationPopupView::Reflect(engine::Fields& f) {
    CharacterMessagePopupView::Reflect(f);
    f.Ref("rewardView", rewardView);
    f.Ref("table", table);
}

// ----- VerdaneConfirmationPopupView -----

void VerdaneConfirmationPopupView::SetCoinsReward(std::int32_t coinsReward) {
    // Only Coins is filled in; the other items keep their defaults. A later call hands the view a
    // fresh set, so amounts do not add up.
    RewardItems reward;
    reward.Coins = coinsReward;
    if (RewardView* view = rewardView.Get()) view->Initialize(reward);
}

void VerdaneConfirmationPopupView::Reflect(engine::Fields& f) {
    MessagePopupView::Reflect(f);
    f.Ref("rewardView", rewardView);
}

// ----- CharacterPopupView -----

void CharacterPopupView::Setup(const engine::TemplatePtr& characterTemplate) {
    engine::GameObject* container = characterContainer.Get();
    // Without a container the method ends here, and the background is left alone too.
    if (!container) return;
    if (characterTemplate) {
        if (engine::GameObject* old = character.Get()) engine::DestroyImmediate(old);
        engine::GameObject* copy = PlaceCopy(characterTemplate, *container);
        if (!copy) return;
        character = copy;
        // Only the root of the copy takes the container's layer; its children keep their own,
        // unlike in InstantiateCharacter above.
        copy->SetLayer(container->layer());
        return;
    }
    // A child already in the container, from the template or an earlier set-up, counts as a
    // figure, so the background keeps its space.
    if (container->childCount() > 0) return;
    // No figure: the background closes the space that was kept free for it.
    engine::UIWidget* back = background.Get();
    if (!back) return;
    // Widened to 64 bits so that the absolute value of the smallest int does not overflow. The
    // larger offset is then cut to mirror the smaller: left -300 and right 100 give left -100,
    // while left -100 and right 300 give right 100. Equal distances stay as they are, so repeating
    // this changes nothing.
    std::int64_t left = back->leftAnchor.absolute, right = back->rightAnchor.absolute;
    if (std::llabs(left) > std::llabs(right))
        back->leftAnchor.absolute = static_cast<int>(-right);
    else
        back->rightAnchor.absolute = static_cast<int>(-left);
}

void CharacterPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("characterContainer", characterContainer);
    f.Ref("background", background);
}

// ----- NotificationMessagePopupView -----

void NotificationMessagePopupView::Setup(const engine::TemplatePtr& characterTemplate,
                                         const std::string& text) {
    // Calls the virtual one-argument overload, which places the figure or closes its space. The
    // text is set in either case.
    Setup(characterTemplate);
    if (engine::UILabel* label = textLabel.Get()) label->SetText(text);
}

void NotificationMessagePopupView::Reflect(engine::Fields& f) {
    // The parent's fields are reached only through this call, so each level of the views makes it
    // before adding its own.
    CharacterPopupView::Reflect(f);
    f.Ref("textLabel", textLabel);
}
