/*
 * Gives offer actions their shared groundwork: reading the context, finding the screen's elements,
 * binding buttons and reporting the result. The constructor stores the data and elements and
 * extracts the reward; the Initialize helpers then turn context keys into element ids and fill or
 * bind what they find. Elements that are absent are skipped, while context text of the wrong type
 * throws std::invalid_argument. A result leaves through OnProcessed, and bound buttons are
 * released at the latest in the destructor.
 */
#include "monetization/OfferPopupAction.h"

#include <stdexcept>

#include "core/Constants.h"
#include "engine/template/Fields.h"
#include "engine/runtime/TextLimits.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIToggle.h"

void UIElement::Reflect(engine::Fields& f) { f.Value("id", id); }

OfferActionEventArgs::OfferActionEventArgs(RewardDictionary reward, std::int32_t userAction, std::int32_t converted,
                                           bool userSkipAd, std::optional<OfferProduct> product, Json context)
    : Converted(converted),
      Product(std::move(product)),
      Reward(std::move(reward)),
      UserAction(userAction),
      UserSkipAd(userSkipAd),
      Context(std::move(context)) {}

OfferPopupAction::OfferPopupAction(ActionData data, ElementMapPtr elements)
    : data(std::move(data)), elements(std::move(elements)) {
    // Must follow the member initialization, as it reads the stored context. A malformed reward
    // throws from here, so no action is created.
    InitializeReward();
}

OfferPopupAction::~OfferPopupAction() { ReleaseButtons(); }

void OfferPopupAction::InitializeReward() {
    reward = nullptr;
    if (!data.context.is_object()) return;
    const Json* entry = JsonIO::FindMember(data.context, Constants::ContextKeys::REWARD);
    // An absent reward and an explicit null mean the same: reward stays null.
    if (!entry || entry->is_null()) return;
    if (!entry->is_object())
        throw std::invalid_argument("The action " + engine::Excerpt(data.name) + " has a Reward that is not an object");
    reward = *entry;
}

bool OfferPopupAction::HasContext(const std::string& key) const {
    // An entry holding null counts as present here, although ContextText returns nothing for it.
    return data.context.is_object() && JsonIO::FindMember(data.context, key) != nullptr;
}

std::optional<std::string> OfferPopupAction::ContextText(const std::string& key) const {
    if (!data.context.is_object()) return std::nullopt;
    const Json* entry = JsonIO::FindMember(data.context, key);
    if (!entry || entry->is_null()) return std::nullopt;
    if (!entry->is_string())
        throw std::invalid_argument("The context entry " + engine::Excerpt(key) + " of the action " +
                                    engine::Excerpt(data.name) + " is not text");
    return entry->get<std::string>();
}

UIElement* OfferPopupAction::GetUIElementById(const std::string& id) const {
    if (!elements) return nullptr;
    auto found = elements->find(id);
    return found == elements->end() ? nullptr : found->second.Get();
}

engine::GameObject* OfferPopupAction::GetObjectById(const std::string& id) const {
    UIElement* element = GetUIElementById(id);
    return element ? &element->gameObject() : nullptr;
}

engine::GameObject* OfferPopupAction::GetObjectFromContext(const std::string& key, const std::string& defaultId) const {
    // An id given in the context is final: if no element has it, the result is null and defaultId
    // is not tried.
    if (auto id = ContextText(key)) return GetObjectById(*id);
    return defaultId.empty() ? nullptr : GetObjectById(defaultId);
}

void OfferPopupAction::OnProcessed(OfferActionEventArgs e) {
    // A ticked check box replaces whatever action the caller passed, so 1 becomes 2. This happens
    // before the event is raised, so listeners see the changed value.
    if (engine::UIToggle* toggle = dontShowAgainCheckBox.Get(); toggle && toggle->value()) e.UserAction = 2;
    Processed.Invoke(*this, e);
}

engine::UIButton* OfferPopupAction::InitializeButton(const std::string& keyId, std::function<void()> callback) {
    auto* button = GetUIElementFromContext<engine::UIButton>(keyId);
    if (!button) return nullptr;
    // Registered with this action as owner, which is how ReleaseButtons finds the callback again.
    engine::EventDelegate::Add(button->onClick, std::move(callback), false, this);
    boundButtons.emplace_back(button);
    return button;
}

engine::UILabel* OfferPopupAction::InitializeLabel(const std::string& keyId, const std::string& text) {
    auto* label = GetUIElementFromContext<engine::UILabel>(keyId);
    if (label) label->SetText(text);
    return label;
}

void OfferPopupAction::InitializeTitle() {
    if (auto title = ContextText(Constants::ContextKeys::TITLE_TEXT))
        InitializeLabel(Constants::ContextKeys::TITLE_LABEL_ID, *title);
}

void OfferPopupAction::InitializeCheckBox() {
    dontShowAgainCheckBox = GetUIElementFromContext<engine::UIToggle>(Constants::ContextKeys::CHECK_BOX_ID);
}

void OfferPopupAction::InitializeAdditionalLabels() {
    // Each pair names a label and its text; without the text the label keeps what the template
    // shows.
    for (const auto& [labelKey, textKey] : Constants::ContextKeys::AdditionalLabels())
        if (auto text = ContextText(textKey)) InitializeLabel(labelKey, *text);
}

void OfferPopupAction::Show() {
    InitializeTitle();
    // Until the check box has been looked up, OnProcessed passes the user action on unchanged.
    InitializeCheckBox();
}

// Callbacks may refer to this action, so they must be gone before it is. Buttons that no longer
// exist are skipped, and clearing the list makes a second call do nothing.
void OfferPopupAction::ReleaseButtons() {
    for (auto& button : boundButtons)
        if (engine::UIButton* live = button.Get()) engine::EventDelegate::RemoveOwner(live->onClick, this);
    boundButtons.clear();
}
