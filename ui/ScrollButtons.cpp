/*
 * Keeps arrows, page toggles and a scroll view in step with the page that a centring component has
 * centred. Initialize records the pages and builds the toggles; from then on LateUpdate compares
 * the centred page with the last one it handled and updates the controls when it differs. Clicks
 * on arrows and toggles go the other way, through CenterOn, and the controls catch up afterwards.
 * Two ignore flags keep these directions from triggering each other. Listeners are registered with
 * this object as owner, so that they can be removed together.
 */
#include "ui/ScrollButtons.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/World.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UIToggle.h"
#include "engine/ui/UIWidget.h"

void ScrollButtons::Reflect(engine::Fields& f) {
    f.Ref("leftButton", leftButton);
    f.Ref("rightButton", rightButton);
    f.Ref("scrollBar", scrollBar);
    f.Asset("toggleTemplate", toggleTemplate);
    f.Ref("togglesParent", togglesParent);
    f.Ref("leftButtonObject", leftButtonObject);
    f.Ref("rightButtonObject", rightButtonObject);
    f.Ref("centerOnChild", centerOnChild);
    f.Ref("scrollView", scrollView);
}

void ScrollButtons::Start() {
    if (engine::UIButton* b = leftButton.Get())
        engine::EventDelegate::Add(b->onClick, [this] { OnLeftClicked(); }, false, this);
    if (engine::UIButton* b = rightButton.Get())
        engine::EventDelegate::Add(b->onClick, [this] { OnRightClicked(); }, false, this);
    // A separately assigned object is kept; only an empty one falls back to the button's own
    // object.
    if (!leftButtonObject && leftButton) leftButtonObject = &leftButton->gameObject();
    if (!rightButtonObject && rightButton) rightButtonObject = &rightButton->gameObject();
    // The arrows are taken to be visible at first. SetButtonsState acts only on a difference, so
    // on the first page it sees left change from true to false and hides that arrow.
    leftButtonState = true;
    rightButtonState = true;
    if (engine::UIProgressBar* bar = scrollBar.Get()) bar->SetValue(0);
    // Skipped when the owner has already called Initialize, so its pages and toggles are not built
    // twice.
    if (!initialized && centerOnChild) Initialize(centerOnChild.Get());
}

// The arrows follow the centred page whether or not the row has a scroll bar to report its moves: the
// centring changes the page when a drag ends or an arrow or toggle is used.
void ScrollButtons::LateUpdate() {
    if (!initialized) return;
    const int index = CurrentScrollIndex();
    // Nothing is done while the page stays the same. Initialize clears followed, so new pages are
    // handled even if the index is again 0.
    if (followed && index == followedIndex) return;
    followed = true;
    followedIndex = index;
    // Switching a toggle on from code may raise its change event; the flag makes OnToggleChanged
    // ignore it instead of centring the page again.
    ignoreToggleChanges = true;
    if (index >= 0 && index < static_cast<int>(items.size()))
        if (engine::UIToggle* t = items[static_cast<std::size_t>(index)].Get(); t && !t->value()) t->SetValue(true);
    SetButtonsState(index);
    ignoreToggleChanges = false;
}

// The listeners capture this object, so they must be gone before it is.
void ScrollButtons::OnDestroy() {
    for (auto* button : {leftButton.Get(), rightButton.Get()})
        if (button) engine::EventDelegate::RemoveOwner(button->onClick, this);
    if (engine::UIProgressBar* bar = listenedBar.Get()) engine::EventDelegate::RemoveOwner(bar->onChange, this);
    for (auto& ref : items)
        if (engine::UIToggle* t = ref.Get()) engine::EventDelegate::RemoveOwner(t->onChange, this);
}

// Can be called again when the pages change. Page indices are positions in the list recorded here,
// so pages added, removed or reordered later count only after another call.
void ScrollButtons::Initialize(engine::UICenterOnChild* center) {
    centerOnChild = center;
    initialized = true;
    children.clear();
    int all = 0;
    if (center) {
        for (auto& child : center->gameObject().children()) {
            if (child->IsDestroyed()) continue;
            ++all;
            if (child->activeSelf()) children.emplace_back(child.get());
        }
    }
    InitializeToggles(all);
    // The new pages are followed from the next frame on.
    followed = false;
    if (engine::UIProgressBar* bar = scrollBar.Get()) {
        // The old listener goes first, so a repeated call with the same bar leaves one listener,
        // not two. The bar is remembered so that OnDestroy can release it even if scrollBar has
        // changed since.
        if (engine::UIProgressBar* old = listenedBar.Get()) engine::EventDelegate::RemoveOwner(old->onChange, this);
        engine::EventDelegate::Add(bar->onChange, [this] { OnScrollBarChanged(); }, false, this);
        listenedBar = bar;
    }
}

void ScrollButtons::InitializeToggles(int partsAmount) {
    engine::UIGrid* grid = togglesParent.Get();
    // The old toggles stop reporting before they are destroyed, and the list is emptied even when
    // no new ones are made; code that uses items checks the index against its size.
    for (auto& ref : items)
        if (engine::UIToggle* t = ref.Get()) engine::EventDelegate::RemoveOwner(t->onChange, this);
    items.clear();
    if (!grid || !toggleTemplate) return;  // no toggles
    std::vector<engine::GameObject*> old;
    // The children are copied to a separate list first, so that destroying them cannot disturb the
    // loop over the grid.
    for (auto& child : grid->gameObject().children()) old.push_back(child.get());
    for (engine::GameObject* o : old) engine::Destroy(o);
    for (int i = 0; i < partsAmount; ++i) {
        engine::GameObject* made = engine::Instantiate(toggleTemplate, &grid->gameObject(), engine::Placement::Reset);
        engine::UIToggle* toggle = made ? made->GetComponent<engine::UIToggle>() : nullptr;
        if (!toggle) {
            engine::Debug::LogError("The page toggle template '" + toggleTemplate->path + "' has no toggle");
            continue;
        }
        engine::EventDelegate::Add(toggle->onChange, [this] { OnToggleChanged(); }, false, this);
        items.emplace_back(toggle);
    }
    grid->Reposition();
}

int ScrollButtons::CurrentScrollIndex() const {
    engine::UICenterOnChild* center = centerOnChild.Get();
    engine::GameObject* centred = center ? center->centeredObject() : nullptr;
    if (!centred) return 0;
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].Get() == centred) return static_cast<int>(i);
    return -1;
}

void ScrollButtons::CenterOn(int pageIndex) {
    engine::UICenterOnChild* center = centerOnChild.Get();
    // The empty check has to come before the clamp, whose upper bound would be -1 and lie below
    // the lower bound of 0.
    if (!center || children.empty()) return;
    int index = std::clamp(pageIndex, 0, static_cast<int>(children.size()) - 1);
    if (engine::GameObject* page = children[static_cast<std::size_t>(index)].Get()) center->CenterOn(page);
}

void ScrollButtons::CenterImmediately(int index) {
    // While the object is inactive in the hierarchy the request is dropped, not kept for later.
    if (gameObject().activeInHierarchy()) StartCoroutine(CenterAtEndOfFrame(index));
}

engine::Routine ScrollButtons::CenterAtEndOfFrame(int index) {
    co_await engine::EndOfFrame{};
    // The index is clamped here, after the wait, so it is fitted to the pages that exist by then.
    CenterOn(index);
}

// Does not set ignoreToggleChanges, so a change event raised here reaches OnToggleChanged and
// centres the same index.
void ScrollButtons::ResetToggle() {
    int index = CurrentScrollIndex();
    if (index >= 0 && index < static_cast<int>(items.size()))
        if (engine::UIToggle* t = items[static_cast<std::size_t>(index)].Get()) t->SetValue(true);
}

void ScrollButtons::FixButtons() {
    // A widget is added without looking for an existing one, so this is meant to run once per pair
    // of buttons.
    for (auto* button : {leftButton.Get(), rightButton.Get()})
        if (button) button->gameObject().AddComponent<engine::UIWidget>()->SetDepth(1000);
}

// On the first page this asks for -1, which CenterOn clamps to 0, so the first page is centred
// again.
void ScrollButtons::OnLeftClicked() {
    CenterOn(CurrentScrollIndex() - 1);
}

void ScrollButtons::OnRightClicked() {
    CenterOn(CurrentScrollIndex() + 1);
}

// Does the work of LateUpdate as soon as the bar moves, without comparing the page to the last one
// handled.
void ScrollButtons::OnScrollBarChanged() {
    if (ignoreScrollChanges) return;
    ignoreToggleChanges = true;
    int index = CurrentScrollIndex();
    if (!items.empty() && index >= 0 && index < static_cast<int>(items.size()))
        if (engine::UIToggle* t = items[static_cast<std::size_t>(index)].Get()) t->SetValue(true);
    SetButtonsState(index);
    ignoreToggleChanges = false;
}

void ScrollButtons::OnToggleChanged() {
    if (ignoreToggleChanges) return;
    engine::UIToggle* toggle = engine::UIToggle::current();
    // A toggle that is switched off also reports a change; only one that is switched on chooses a
    // page.
    if (!toggle || !toggle->value()) return;
    auto it = std::find_if(items.begin(), items.end(), [toggle](auto& ref) { return ref.Get() == toggle; });
    if (it == items.end()) return;
    // Bar changes raised while CenterOn runs are ignored. The flag is cleared straight after the
    // call, so later movement of the bar is handled as usual.
    ignoreScrollChanges = true;
    CenterOn(static_cast<int>(it - items.begin()));
    ignoreScrollChanges = false;
}

// With 3 pages, index 0 shows only the right arrow, 1 shows both and 2 only the left. A single
// page or none shows neither. Index -1 with pages present shows only the right arrow, which then
// leads to page 0.
void ScrollButtons::SetButtonsState(int index) {
    int pages = static_cast<int>(children.size());
    bool left = index > 0;
    bool right = index < pages - 1;
    if (left != leftButtonState) {
        leftButtonState = left;
        if (engine::GameObject* o = leftButtonObject.Get()) o->SetActive(left);
    }
    if (right != rightButtonState) {
        rightButtonState = right;
        if (engine::GameObject* o = rightButtonObject.Get()) o->SetActive(right);
    }
    if (engine::UIScrollView* sv = scrollView.Get()) {
        bool scrollable = left || right;
        // scrollState is empty until the first call, so that call always sets the scroll view,
        // whatever state it was in; later calls do so only on a change.
        if (!scrollState || *scrollState != scrollable) {
            scrollState = scrollable;
            sv->SetEnabled(scrollable);
        }
    }
}
