#pragma once

#include <optional>
#include <string>

#include "core/config/RewardDictionary.h"
#include "engine/template/Template.h"
#include "ui/PopupView.h"

namespace engine {
class UILabel;
class UITable;
class UIWidget;
}  // namespace engine
class OfferRewardView;
class RewardView;

// The message box: a title, a message, a confirm button with its label and an optional cancel button.
// A text of none, or a missing label, leaves the template's text as it is.
class MessagePopupView : public PopupView {
public:
    engine::Event<> OkClicked;

    void Setup(const std::optional<std::string>& message, const std::optional<std::string>& confirmBtnTitle,
               const std::optional<std::string>& confirmTitle);
    void SetMessage(const std::optional<std::string>& message);
    void SetConfirmBtnTitle(const std::optional<std::string>& text);
    void SetTitle(const std::optional<std::string>& text);
    void OnOkClick() { OkClicked.Invoke(); }
    // A cancel button the player can see.
    bool HasCancelButton() const;

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UILabel> title;
    engine::Ref<engine::UILabel> messageLabel;
    engine::Ref<engine::UILabel> confirmBtnLabel;
    engine::Ref<engine::UIButton> confirmBtn;
    engine::Ref<engine::UIButton> cancelBtn;

protected:
    // Takes the buttons over: whatever the template bound to them is replaced.
    void Awake() override;
};

// A message box with a character figure placed in a container.
class CharacterMessagePopupView : public MessagePopupView {
public:
    virtual void Setup(const engine::TemplatePtr& character);
    void Setup(const std::optional<std::string>& message, const std::optional<std::string>& confirmBtnTitle,
               const std::optional<std::string>& confirmTitle, const engine::TemplatePtr& character);
    using MessagePopupView::Setup;
    // A copy of the figure in the container, with its whole tree on the container's layer.
    void InstantiateCharacter(const engine::TemplatePtr& character);
    engine::GameObject* Character() const { return character.Get(); }

    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> characterContainer;

private:
    engine::Ref<engine::GameObject> character;
};

// The notification box: a character, a reward, a message, a button text and an optional title.
class NotificationPopupView : public CharacterMessagePopupView {
public:
    using CharacterMessagePopupView::Setup;
    void Setup(const engine::TemplatePtr& character, const std::string& messageText,
               const std::string& buttonText, const std::string& titleText, const RewardDictionary& reward);

    void Reflect(engine::Fields& f);

    engine::Ref<OfferRewardView> rewardView;
    engine::Ref<engine::UITable> table;
};

// The confirmation box of the second skin, with a coins reward.
class VerdaneConfirmationPopupView : public MessagePopupView {
public:
    void SetCoinsReward(std::int32_t coinsReward);

    void Reflect(engine::Fields& f);

    engine::Ref<RewardView> rewardView;
};

// A view with a character figure and a background anchored around it; without a figure the
// background closes the space kept for it.
class CharacterPopupView : public PopupView {
public:
    virtual void Setup(const engine::TemplatePtr& characterTemplate);
    engine::GameObject* Character() const { return character.Get(); }

    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> characterContainer;
    engine::Ref<engine::UIWidget> background;

private:
    engine::Ref<engine::GameObject> character;
};

// The short notification: a character and one text.
class NotificationMessagePopupView : public CharacterPopupView {
public:
    using CharacterPopupView::Setup;
    void Setup(const engine::TemplatePtr& characterTemplate, const std::string& text);

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UILabel> textLabel;
};
