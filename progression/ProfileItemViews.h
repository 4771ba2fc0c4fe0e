#pragma once

#include <cstdint>
#include <string>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "progression/ProfileTabs.h"
#include "ui/Pool.h"
#include "ui/PoolableScrollView.h"

namespace engine {
class Fields;
class UIButton;
class UILabel;
class UISprite;
class UITexture;
}  // namespace engine
class ImageLoadersQueue;
struct ImageLoadeedEventArgs;

namespace ProfilePopup {

// What the daubers' and frames' views show of a state: exactly one of the four groups, and for the
// buy states the price with the icon of its currency.
struct ItemStateGroups {
    engine::GameObject* activeState = nullptr;
    engine::GameObject* tryThisState = nullptr;
    engine::GameObject* lockedState = nullptr;
    engine::GameObject* buyState = nullptr;
    engine::GameObject* coinsSprite = nullptr;
    engine::GameObject* bingoSprite = nullptr;
};
// Throws std::out_of_range("state") for a value outside the enumeration.
void ShowItemState(const ItemStateGroups& groups, ItemViewState state);

// The pooled view of one dauber: its mark in the tab's colour, its state and its two buttons.
class DauberItemView : public PoolableObject {
public:
    using State = ItemViewState;

    engine::Ref<engine::GameObject> activeState, tryThisState, lockedState, buyState;
    engine::Ref<engine::UISprite> sprite;
    engine::Ref<engine::GameObject> standardLabel;
    engine::Ref<engine::UILabel> lockedLabel;
    engine::Ref<engine::GameObject> coinsSprite, bingoSprite;
    engine::Ref<engine::UILabel> virtualMoneyLabel;
    engine::Ref<engine::UIButton> tryThisButton, buyButton;

    engine::Event<> TryThisClicked;
    engine::Event<> BuyClicked;

    void Initialize(const DauberModel& model, bool isActive);
    void SetState(const DauberModel& model, bool isActive);
    void SetState(State state);
    // The mark "daub-{number}-{colour}" at its natural size; the standard label only for style 0.
    void SetDauber(const ::Dauber& dauber);
    State CurrentState() const { return state; }
    // Back to the pool; whoever listened to the buttons is forgotten.
    void Free() override;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    State state = State::TryThis;
};

// The pooled view of one frame: its picture (loaded through the screen's image queue), its state
// and its two buttons.
class FrameItemView : public PoolableObject {
public:
    using State = ItemViewState;

    engine::Ref<engine::GameObject> activeState, tryThisState, lockedState, buyState;
    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::UITexture> texture;
    engine::Ref<engine::GameObject> noneLabel;
    engine::Ref<engine::UILabel> lockedLabel;
    engine::Ref<engine::GameObject> coinsSprite, bingoSprite;
    engine::Ref<engine::UILabel> virtualMoneyLabel, realMoneyLabel;
    engine::Ref<engine::UIButton> tryThisButton, buyButton;

    engine::Event<> TryThisClicked;
    engine::Event<> BuyClicked;

    void Initialize(const FrameModel& model, bool isActive, ImageLoadersQueue* imageLoadersQueue,
                    const Purchases::IPaymentManager* paymentManager);
    void SetState(const FrameModel& model, bool isActive);
    void SetState(State state);
    State CurrentState() const { return state; }
    // The URL the view waits for; empty once its picture is shown or for the no-frame item.
    const std::string& LoadedUrl() const { return loadedUrl; }
    void Free() override;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void OnDestroy() override { ReleaseImage(); }

private:
    void LoadImage(const FrameModel& model);
    void OnImageLoaded(const ImageLoadeedEventArgs& args);
    void ReleaseImage();

    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    std::string loadedUrl;
    // The picture this view holds in the queue, so a freed view gives its hold back.
    std::string heldUrl;
    const Purchases::IPaymentManager* paymentManager = nullptr;
    FrameModel model;
    engine::Subscription imageLoaded;
    State state = State::TryThis;
};

// One dauber of the tab: its place in the list, its entry and whether it is the chosen one.
class DauberItem : public ScrollItem<DauberItemView, DauberModel> {
public:
    engine::Event<DauberItem&> SelectedByUser;
    engine::Event<DauberItem&> BuyClicked;

    std::size_t Index() const { return index; }
    void SetIndex(std::size_t value) { index = value; }
    bool Selected() const { return selected; }
    // A new value redraws the attached view.
    void SetSelected(bool value);
    void UpdateState(DauberModel model, bool selection);
    // The mark in another colour; an attached view redraws it.
    void ChangeColor(std::int32_t color);
    void FreeView() override;

protected:
    void InitializeView(DauberItemView& view) override;

private:
    std::size_t index = 0;
    bool selected = false;
    engine::Subscription tryThis, buy;
};

class FrameItem : public ScrollItem<FrameItemView, FrameModel> {
public:
    engine::Event<FrameItem&> SelectedByUser;
    engine::Event<FrameItem&> BuyClicked;

    void SetData(ImageLoadersQueue* queue, const Purchases::IPaymentManager* payments);
    std::size_t Index() const { return index; }
    void SetIndex(std::size_t value) { index = value; }
    bool Selected() const { return selected; }
    void SetSelected(bool value);
    void UpdateState(FrameModel model, bool selection);
    void FreeView() override;

protected:
    void InitializeView(FrameItemView& view) override;

private:
    std::size_t index = 0;
    bool selected = false;
    engine::Ref<ImageLoadersQueue> imageLoadersQueue;
    const Purchases::IPaymentManager* paymentManager = nullptr;
    engine::Subscription tryThis, buy;
};

}  // namespace ProfilePopup
