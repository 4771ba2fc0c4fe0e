/*
 * Draws the dauber and frame entries of the profile popup through pooled views and keeps each list
 * item in step with the view it holds for the moment. An item passes its model and selection to
 * its view, which asks GetDauberState or GetFrameState for the state and label, writes the label
 * and switches the matching groups on. Clicks travel the other way: button, view event, item
 * handler, then the item's own event for whoever owns the list. Items live without a view while
 * out of sight, so they keep the model and selection themselves and repaint only when a view is
 * attached. Frame views also hold a picture in the shared image queue, and that hold must be
 * returned before the view is reused or destroyed.
 */
#include "progression/ProfileItemViews.h"

#include <stdexcept>

#include "content/LoadersQueues.h"
#include "core/RoutineUtility.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"

namespace ProfilePopup {

namespace {

void Show(engine::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

void SetText(engine::UILabel* label, const std::string& text) {
    if (label) label->SetText(text);
}

// The buttons raise the view's events; set once, since the view outlives the items it serves.
template <class View>
void WireButtons(View& view) {
    // The handlers look the view up through this handle on each click and do nothing if it yields
    // null. They raise whatever the events hold at that moment, so clearing the events detaches an
    // old item while the buttons stay wired for the next one.
    engine::Ref<View> self(&view);
    EngineObjectUtility::SetClickHandler(view.tryThisButton.Get(), [self] {
        if (View* v = self.Get()) v->TryThisClicked.Invoke();
    });
    EngineObjectUtility::SetClickHandler(view.buyButton.Get(), [self] {
        if (View* v = self.Get()) v->BuyClicked.Invoke();
    });
}

template <class View>
void ReflectStates(View& view, engine::Fields& f) {
    f.Ref("activeState", view.activeState);
    f.Ref("tryThisState", view.tryThisState);
    f.Ref("lockedState", view.lockedState);
    f.Ref("buyState", view.buyState);
}

}  // namespace

// All six flags are worked out before the first object is touched, so a bad state throws with the
// display unchanged. Every object is then set explicitly, on or off, which wipes what a pooled
// view showed for its previous item. BuyByCoins, for example, turns on buyState and coinsSprite
// and turns the other four off; BuyByRealMoney turns on buyState alone, with neither currency
// icon.
void ShowItemState(const ItemStateGroups& groups, ItemViewState state) {
    bool active = false, tryThis = false, locked = false, buy = false, coins = false, bingo = false;
    switch (state) {
        case ItemViewState::Active: active = true; break;
        case ItemViewState::TryThis: tryThis = true; break;
        case ItemViewState::Locked: locked = true; break;
        case ItemViewState::BuyByCoins: buy = coins = true; break;
        case ItemViewState::BuyByBingo: buy = bingo = true; break;
        case ItemViewState::BuyByRealMoney: buy = true; break;
        default: throw std::out_of_range("state");
    }
    Show(groups.activeState, active);
    Show(groups.tryThisState, tryThis);
    Show(groups.lockedState, locked);
    Show(groups.buyState, buy);
    Show(groups.coinsSprite, coins);
    Show(groups.bingoSprite, bingo);
}

// ----- DauberItemView -----

void DauberItemView::Awake() { WireButtons(*this); }

void DauberItemView::Initialize(const DauberModel& model, bool isActive) {
    SetDauber(model.Dauber);
    SetState(model, isActive);
}

// Labels are written only for the states that display them, so the other labels may still hold
// text from an earlier item, hidden from sight. The text goes in before the groups are switched.
void DauberItemView::SetState(const DauberModel& model, bool isActive) {
    const ItemState shown = GetDauberState(model, isActive);
    if (shown.State == State::Locked) SetText(lockedLabel.Get(), shown.Label);
    if (shown.State == State::BuyByCoins || shown.State == State::BuyByBingo)
        SetText(virtualMoneyLabel.Get(), shown.Label);
    SetState(shown.State);
}

// Switches objects only and writes no text. A caller that uses this overload directly gets
// whatever price or level the labels already hold.
void DauberItemView::SetState(State value) {
    ShowItemState({activeState.Get(), tryThisState.Get(), lockedState.Get(), buyState.Get(), coinsSprite.Get(),
                   bingoSprite.Get()},
                  value);
    // A dauber has no real-money price to show.
    Show(virtualMoneyLabel.Get() ? &virtualMoneyLabel->gameObject() : nullptr,
         value == State::BuyByCoins || value == State::BuyByBingo);
    state = value;
}

void DauberItemView::SetDauber(const ::Dauber& dauber) {
    Show(standardLabel.Get(), dauber.Number == ::Dauber::DEFAULT_STYLE_NUMBER);
    if (engine::UISprite* mark = sprite.Get()) {
        mark->SetSpriteName(dauber.GetSpriteName());
        // The size is taken from the sprite just named, so this has to follow SetSpriteName; the
        // other way round the mark would keep the size of the previous one.
        mark->MakePixelPerfect();
    }
}

// Clearing both events here keeps a click on the reused view from reaching the item it served
// before.
void DauberItemView::Free() {
    PoolableObject::Free();
    TryThisClicked.Clear();
    BuyClicked.Clear();
}

void DauberItemView::Reflect(engine::Fields& f) {
    ReflectStates(*this, f);
    f.Ref("sprite", sprite);
    f.Ref("standardLabel", standardLabel);
    f.Ref("lockedLabel", lockedLabel);
    f.Ref("coinsSprite", coinsSprite);
    f.Ref("bingoSprite", bingoSprite);
    f.Ref("virtualMoneyLabel", virtualMoneyLabel);
    f.Ref("tryThisButton", tryThisButton);
    f.Ref("buyButton", buyButton);
}

// ----- FrameItemView -----

void FrameItemView::Awake() { WireButtons(*this); }

// The queue and the payment manager are stored first because the two calls at the end read them:
// SetState needs the manager for a real-money price, LoadImage needs the queue.
void FrameItemView::Initialize(const FrameModel& value, bool isActive, ImageLoadersQueue* queue,
                               const Purchases::IPaymentManager* payments) {
    model = value;
    imageLoadersQueue = queue;
    paymentManager = payments;
    SetState(value, isActive);
    LoadImage(value);
}

// Repaints the state without touching the picture, so selecting or buying a frame does not start
// its download again.
void FrameItemView::SetState(const FrameModel& value, bool isActive) {
    model = value;
    const ItemState shown = GetFrameState(value, isActive, paymentManager);
    if (shown.State == State::Locked) SetText(lockedLabel.Get(), shown.Label);
    if (shown.State == State::BuyByCoins || shown.State == State::BuyByBingo)
        SetText(virtualMoneyLabel.Get(), shown.Label);
    if (shown.State == State::BuyByRealMoney) SetText(realMoneyLabel.Get(), shown.Label);
    SetState(shown.State);
}

void FrameItemView::SetState(State value) {
    ShowItemState({activeState.Get(), tryThisState.Get(), lockedState.Get(), buyState.Get(), coinsSprite.Get(),
                   bingoSprite.Get()},
                  value);
    const bool virtualPrice = value == State::BuyByCoins || value == State::BuyByBingo;
    Show(virtualMoneyLabel.Get() ? &virtualMoneyLabel->gameObject() : nullptr, virtualPrice);
    Show(realMoneyLabel.Get() ? &realMoneyLabel->gameObject() : nullptr, value == State::BuyByRealMoney);
    state = value;
}

// Gives back the previous picture, then picks one of two displays. An empty file name means no
// frame and shows noneLabel alone. Otherwise the loading object stands in and the texture stays
// hidden until OnImageLoaded, so the last item's picture is never seen under the new one.
void FrameItemView::LoadImage(const FrameModel& value) {
    ReleaseImage();
    engine::UITexture* picture = texture.Get();
    // The test is on the file name, not the URL: FrameUrl is the server prefix plus the name, so
    // it can be non-empty even for the no-frame entry.
    if (value.FrameConfig.FileName.empty()) {
        Show(noneLabel.Get(), true);
        Show(picture ? &picture->gameObject() : nullptr, false);
        Show(loading.Get(), false);
        return;
    }
    Show(noneLabel.Get(), false);
    Show(picture ? &picture->gameObject() : nullptr, false);
    Show(loading.Get(), true);
    ImageLoadersQueue* queue = imageLoadersQueue.Get();
    if (!queue) return;
    // Two copies with different lifetimes: loadedUrl is cleared once the picture arrives, heldUrl
    // stays until ReleaseImage so that the hold can be returned.
    loadedUrl = value.FrameUrl;
    heldUrl = value.FrameUrl;
    // Subscribing must come before AddUrl, or an immediate answer would be missed. The handler
    // captures this directly, which is sound only while ReleaseImage drops the subscription both
    // in Free and in OnDestroy.
    imageLoaded = queue->Loaded.Add([this](ImageLoadersQueue&, const ImageLoadeedEventArgs& args) { OnImageLoaded(args); });
    // A picture the queue already has answers at once.
    queue->AddUrl(heldUrl, true);
}

void FrameItemView::OnImageLoaded(const ImageLoadeedEventArgs& args) {
    // The queue's event also reports pictures requested by other views, so anything but the
    // awaited URL is ignored. An empty loadedUrl means nothing is awaited.
    if (loadedUrl.empty() || args.Url != loadedUrl) return;
    loadedUrl.clear();
    imageLoaded.Reset();
    if (engine::UITexture* picture = texture.Get()) {
        picture->SetMainTexture(args.Texture2D);
        picture->gameObject().SetActive(true);
    }
    Show(loading.Get(), false);
}

// Can be called repeatedly: once heldUrl is empty no second RemoveUrl is sent, so one AddUrl is
// matched by one removal. The subscription goes first, so no late answer can reach a view that has
// moved on.
void FrameItemView::ReleaseImage() {
    imageLoaded.Reset();
    loadedUrl.clear();
    if (!heldUrl.empty())
        if (ImageLoadersQueue* queue = imageLoadersQueue.Get()) queue->RemoveUrl(heldUrl);
    heldUrl.clear();
}

void FrameItemView::Free() {
    PoolableObject::Free();
    ReleaseImage();
    // Drops the view's reference to a picture whose hold has just been returned to the queue.
    if (engine::UITexture* picture = texture.Get()) picture->SetMainTexture(nullptr);
    TryThisClicked.Clear();
    BuyClicked.Clear();
}

void FrameItemView::Reflect(engine::Fields& f) {
    ReflectStates(*this, f);
    f.Ref("loading", loading);
    f.Ref("texture", texture);
    f.Ref("noneLabel", noneLabel);
    f.Ref("lockedLabel", lockedLabel);
    f.Ref("coinsSprite", coinsSprite);
    f.Ref("bingoSprite", bingoSprite);
    f.Ref("virtualMoneyLabel", virtualMoneyLabel);
    f.Ref("realMoneyLabel", realMoneyLabel);
    f.Ref("tryThisButton", tryThisButton);
    f.Ref("buyButton", buyButton);
}

// ----- DauberItem -----

void DauberItem::InitializeView(DauberItemView& view) {
    // Runs each time the item receives a view, so everything the view shows must come from the
    // item's model and selection.
    view.Initialize(Model(), selected);
    tryThis = view.TryThisClicked.Add([this] {
        // The item marks itself selected before telling its owner, so the view turns active at
        // once. If the owner refuses the choice, it calls UpdateState with false and the view goes
        // back.
        SetSelected(true);
        SelectedByUser.Invoke(*this);
    });
    buy = view.BuyClicked.Add([this] { BuyClicked.Invoke(*this); });
}

// The subscriptions are dropped before the base class gives the view up, since that view may soon
// serve another item.
void DauberItem::FreeView() {
    tryThis.Reset();
    buy.Reset();
    ScrollItem::FreeView();
}

void DauberItem::SetSelected(bool value) {
    if (value == selected) return;
    selected = value;
    if (DauberItemView* v = View()) v->SetState(Model(), selected);
}

// The model is stored first, because both branches draw from it. SetSelected ignores an unchanged
// value, so the second branch repaints for a change in the model alone, such as IsBought turning
// true.
void DauberItem::UpdateState(DauberModel model, bool selection) {
    SetModel(std::move(model));
    if (selection != selected) {
        SetSelected(selection);
    } else if (DauberItemView* v = View()) {
        v->SetState(Model(), selected);
    }
}

// Changes a copy of the model and stores it back, so a view attached later gets the new colour
// too. Only the mark is redrawn, as colour has no effect on the state.
void DauberItem::ChangeColor(std::int32_t color) {
    DauberModel changed = Model();
    changed.Dauber.Color = color;
    SetModel(std::move(changed));
    if (DauberItemView* v = View()) v->SetDauber(Model().Dauber);
}

// ----- FrameItem -----

void FrameItem::SetData(ImageLoadersQueue* queue, const Purchases::IPaymentManager* payments) {
    imageLoadersQueue = queue;
    paymentManager = payments;
}

void FrameItem::InitializeView(FrameItemView& view) {
    view.Initialize(Model(), selected, imageLoadersQueue.Get(), paymentManager);
    tryThis = view.TryThisClicked.Add([this] {
        SetSelected(true);
        SelectedByUser.Invoke(*this);
    });
    buy = view.BuyClicked.Add([this] { BuyClicked.Invoke(*this); });
}

void FrameItem::FreeView() {
    tryThis.Reset();
    buy.Reset();
    ScrollItem::FreeView();
}

void FrameItem::SetSelected(bool value) {
    if (value == selected) return;
    selected = value;
    if (FrameItemView* v = View()) v->SetState(Model(), selected);
}

// Same order as for daubers: store the model, then repaint once, either through SetSelected or
// directly. The picture is left alone, so a new FrameUrl would show only when a view is next
// initialized.
void FrameItem::UpdateState(FrameModel model, bool selection) {
    SetModel(std::move(model));
    if (selection != selected) {
        SetSelected(selection);
    } else if (FrameItemView* v = View()) {
        v->SetState(Model(), selected);
    }
}

}  // namespace ProfilePopup
