#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/OfferData.h"
#include "core/config/RewardUtility.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/UIToggle.h"

namespace engine {
class Fields;
class UIButton;
class UILabel;
}  // namespace engine

// Marks an object of an offer screen so that the screen's actions find it by id.
class UIElement : public engine::Component {
public:
    std::string id;
    void Reflect(engine::Fields& f);
};

// Marks the objects that a rewarded-video button switches between its ready and not-ready states.
class RewardedVideoStateView : public engine::Component {};

// A screen's elements by id; a later element with the same id replaces an earlier one.
using ElementMap = std::map<std::string, engine::Ref<UIElement>>;
using ElementMapPtr = std::shared_ptr<const ElementMap>;

// The one result of an action.
struct OfferActionEventArgs {
    // 1 when the action reached its goal (bought, watched to the end, exchanged ...).
    std::int32_t Converted = 0;
    std::optional<OfferProduct> Product;
    // Null for none.
    RewardDictionary Reward;
    // 0 closed or nothing happened, 1 the player acted, 2 "don't show again" was on.
    std::int32_t UserAction = 0;
    bool UserSkipAd = false;
    // The action's context (purchase and exchange results); null for none.
    Json Context;
    std::string AdProvider;
    std::string AdPlacement;
    std::string AdType;
    std::string AdResponseId;

    OfferActionEventArgs() = default;
    OfferActionEventArgs(RewardDictionary reward, std::int32_t userAction, std::int32_t converted, bool userSkipAd,
                         std::optional<OfferProduct> product = std::nullopt, Json context = nullptr);

    bool Successful() const { return UserAction == 1 && Converted == 1; }
};

// A small controller bound by element ids to a part of an offer screen (or of a shop item): a
// button, labels, a countdown. Each action reports at most one result through Processed. Buttons it
// binds are released when it goes, so a view that outlives it never calls back into it.
class OfferPopupAction {
public:
    engine::Event<OfferPopupAction&, const OfferActionEventArgs&> Processed;

    // Reads the action's own reward from the context entry "Reward"; an entry that is not a JSON
    // object is a configuration error (std::invalid_argument).
    OfferPopupAction(ActionData data, ElementMapPtr elements);
    virtual ~OfferPopupAction();
    OfferPopupAction(const OfferPopupAction&) = delete;
    OfferPopupAction& operator=(const OfferPopupAction&) = delete;

    // Releases subscriptions and timed routines.
    virtual void Dispose() {}
    // The screen is shown: the title, then the "don't show again" toggle.
    virtual void Show();
    // The offer's time ran out while the screen is open.
    virtual void TimeOut() {}

    const RewardDictionary& Reward() const { return reward; }
    const ActionData& Data() const { return data; }
    const ElementMapPtr& Elements() const { return elements; }

    // The element of an id; null when there is none or the view has no elements.
    UIElement* GetUIElementById(const std::string& id) const;
    engine::GameObject* GetObjectById(const std::string& id) const;
    // The object of the element the context entry names; without the entry, the one of defaultId.
    engine::GameObject* GetObjectFromContext(const std::string& key, const std::string& defaultId = {}) const;
    // The first component of kind T on the named element or below it (inactive ones included).
    template <class T>
    T* GetUIElementFromContext(const std::string& contextId) const {
        engine::GameObject* object = GetObjectFromContext(contextId);
        return object ? object->GetComponentInChildren<T>(true) : nullptr;
    }
    // The context's text of a key; none when absent. A value that is not text is a configuration error.
    std::optional<std::string> ContextText(const std::string& key) const;
    bool HasContext(const std::string& key) const;

protected:
    // With the toggle on, the result's UserAction becomes 2.
    void OnProcessed(OfferActionEventArgs e);
    engine::UIButton* InitializeButton(const std::string& keyId, std::function<void()> callback);
    engine::UILabel* InitializeLabel(const std::string& keyId, const std::string& text);
    void InitializeTitle();
    void InitializeCheckBox();
    void InitializeAdditionalLabels();
    void InitializeReward();

    ActionData data;
    ElementMapPtr elements;
    engine::Ref<engine::UIToggle> dontShowAgainCheckBox;
    RewardDictionary reward;

private:
    void ReleaseButtons();
    std::vector<engine::Ref<engine::UIButton>> boundButtons;
};

using OfferPopupActionPtr = std::unique_ptr<OfferPopupAction>;
