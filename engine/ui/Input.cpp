/*
 * Turns queued pointer, wheel, key and text events into UI notices and per-frame key state.
 * Callers append to an InputSource; UIInputRouter::Process empties it in order, finds the target
 * through Raycast and HitWalker, and notifies that object's components. The touch_ record carries
 * a press across events and frames, so its fields are updated before the notices whose handlers
 * may read them. The static Input and UICamera functions work on that same router state.
 */
#include "engine/ui/Input.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "engine/ui/Camera.h"
#include "engine/ui/Collider.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"

namespace engine {

// ----- InputSource -----

namespace {
InputEvent Make(InputEvent::Type type, Vector2 at = {}) {
    InputEvent e;
    e.type = type;
    e.position = at;
    return e;
}
}  // namespace

// Press, MoveTo and Release record the pointer as they queue the event, which lets a later
// Release() without a point use the latest position. Scroll leaves the pointer alone.
void InputSource::Press(Vector2 at) {
    pointer_ = at;
    Push(Make(InputEvent::Type::PointerDown, at));
}
void InputSource::MoveTo(Vector2 at) {
    pointer_ = at;
    Push(Make(InputEvent::Type::PointerMove, at));
}
void InputSource::Release() {
    Release(pointer_);
}
void InputSource::Release(Vector2 at) {
    pointer_ = at;
    Push(Make(InputEvent::Type::PointerUp, at));
}
void InputSource::Tap(Vector2 at) {
    Press(at);
    Release(at);
}
void InputSource::Scroll(Vector2 at, float amount) {
    InputEvent e = Make(InputEvent::Type::Scroll, at);
    e.scroll = amount;
    Push(std::move(e));
}
void InputSource::KeyDown(KeyCode key) {
    InputEvent e = Make(InputEvent::Type::KeyDown);
    e.key = key;
    Push(std::move(e));
}
void InputSource::KeyUp(KeyCode key) {
    InputEvent e = Make(InputEvent::Type::KeyUp);
    e.key = key;
    Push(std::move(e));
}
void InputSource::PressKey(KeyCode key) {
    KeyDown(key);
    KeyUp(key);
}
void InputSource::Type(std::string text) {
    InputEvent e = Make(InputEvent::Type::Text);
    e.text = std::move(text);
    Push(std::move(e));
}
// The swap leaves the queue empty, so events that handlers push during routing wait for the next
// Process.
std::vector<InputEvent> InputSource::Take() {
    std::vector<InputEvent> out;
    out.swap(events_);
    return out;
}

// ----- routing -----

void UIInputRouter::Process() {
    // Cleared before the empty-queue return, otherwise a quiet frame would repeat the last frame's
    // key edges and text.
    std::fill(std::begin(down_), std::end(down_), false);
    std::fill(std::begin(up_), std::end(up_), false);
    text_.clear();
    if (source_.Empty()) return;
    for (auto& e : source_.Take()) {
        switch (e.type) {
            case InputEvent::Type::KeyDown:
                // Only the first KeyDown of a hold is an edge; a repeat finds held_ set. State is
                // recorded before OnKey goes out, so a handler asking GetKey already sees the key
                // down.
                if (!held_[Index(e.key)]) down_[Index(e.key)] = true;
                held_[Index(e.key)] = true;
                if (!ignoreAllEvents) {
                    KeyCode key = e.key;
                    NotifyUI(selected_.Get(), [key](IUIEventHandler& h) { h.OnKey(key); });
                }
                break;
            case InputEvent::Type::KeyUp:
                held_[Index(e.key)] = false;
                up_[Index(e.key)] = true;
                break;
            case InputEvent::Type::Text:
                // The flag is read for each event, so a handler that sets it also drops the
                // remaining pointer and text events of this batch.
                if (!ignoreAllEvents) text_ += e.text;
                break;
            case InputEvent::Type::PointerDown:
                if (!ignoreAllEvents) PointerDown(e.position);
                break;
            case InputEvent::Type::PointerMove:
                if (!ignoreAllEvents) PointerMove(e.position);
                break;
            case InputEvent::Type::PointerUp:
                if (!ignoreAllEvents) PointerUp(e.position);
                break;
            case InputEvent::Type::Scroll:
                if (!ignoreAllEvents) {
                    float amount = e.scroll;
                    NotifyUI(Raycast(e.position), [amount](IUIEventHandler& h) { h.OnScroll(amount); });
                }
                break;
        }
    }
}

void UIInputRouter::SetSelectedObject(GameObject* object) {
    GameObject* old = selected_.Get();
    if (old == object) return;
    // Stored before the notices, so a handler reading the selection gets the new object, and a
    // nested call for the same object returns at once.
    selected_ = object;
    NotifyUI(old, [](IUIEventHandler& h) { h.OnSelect(false); });
    NotifyUI(object, [](IUIEventHandler& h) { h.OnSelect(true); });
}

void UIInputRouter::PointerDown(Vector2 at) {
    touch_.lastPos = touch_.pos;
    touch_.pos = at;
    touch_.delta = {};
    touch_.totalDelta = {};
    touch_.pressedPos = at;
    touch_.isPressed = true;
    touch_.dragStarted = false;
    touch_.pressTime = system_.world().unscaledTime();
    GameObject* hit = Raycast(at);
    touch_.current = hit;
    touch_.pressed = hit;
    // Pressing empty space clears the selection, and a newly selected object hears OnSelect before
    // OnPress.
    SetSelectedObject(hit);
    NotifyUI(hit, [](IUIEventHandler& h) { h.OnPress(true); });
}

void UIInputRouter::PointerMove(Vector2 at) {
    touch_.delta = at - touch_.pos;
    touch_.lastPos = touch_.pos;
    touch_.pos = at;
    if (!touch_.isPressed) {
        GameObject* hit = Raycast(at);
        GameObject* old = touch_.current.Get();
        // Hover notices go out only while nothing is pressed. The current object switches between
        // the two calls, so OnHover(true) already sees the new one.
        if (hit != old) {
            NotifyUI(old, [](IUIEventHandler& h) { h.OnHover(false); });
            touch_.current = hit;
            NotifyUI(hit, [](IUIEventHandler& h) { h.OnHover(true); });
        }
        return;
    }
    // The sum is the net displacement from the press point, so moving back shrinks it. With
    // dragThreshold 5, two moves of 3 pixels give 3, then 6: the second sends OnDragStart, then
    // OnDrag with 3, not 6.
    touch_.totalDelta = touch_.totalDelta + touch_.delta;
    GameObject* pressed = touch_.pressed.Get();
    if (!touch_.dragStarted && Length(touch_.totalDelta) > dragThreshold) {
        touch_.dragStarted = true;
        NotifyUI(pressed, [](IUIEventHandler& h) { h.OnDragStart(); });
    }
    if (touch_.dragStarted) {
        Vector2 d = touch_.delta;
        // Drags stay with the pressed object even after the pointer leaves it. The Ref is read
        // again because OnDragStart handlers may have destroyed the object.
        NotifyUI(touch_.pressed.Get(), [d](IUIEventHandler& h) { h.OnDrag(d); });
    }
    touch_.current = Raycast(at);
}

void UIInputRouter::PointerUp(Vector2 at) {
    if (!touch_.isPressed) return;
    // A release at a new point is first routed as a move, so a press at (0,0) released at (20,0)
    // still sends OnDragStart and OnDrag.
    if (at.x != touch_.pos.x || at.y != touch_.pos.y) PointerMove(at);
    GameObject* pressed = touch_.pressed.Get();
    NotifyUI(pressed, [](IUIEventHandler& h) { h.OnPress(false); });
    if (touch_.dragStarted) {
        NotifyUI(touch_.pressed.Get(), [](IUIEventHandler& h) { h.OnDragEnd(); });
        GameObject* dragged = touch_.pressed.Get();
        NotifyUI(touch_.current.Get(), [dragged](IUIEventHandler& h) { h.OnDrop(dragged); });
    }
    // Tested afresh because the notices above may have changed the scene. At the default
    // thresholds a 7-pixel move that ends on the same object is both a drag and a click.
    GameObject* hit = Raycast(at);
    pressed = touch_.pressed.Get();
    if (pressed && hit == pressed && Length(touch_.totalDelta) <= clickThreshold)
        NotifyUI(pressed, [](IUIEventHandler& h) { h.OnClick(); });
    // Reset last, so handlers of the release notices still see the press and drag state.
    touch_.isPressed = false;
    touch_.dragStarted = false;
    touch_.pressed = nullptr;
    touch_.current = hit;
}

namespace {
// Walks the object tree depth first and keeps the hit with the greatest key. Its counters run on
// across roots, so one walker must serve a whole raycast.
struct HitWalker {
    Vector3 world;
    const std::vector<Camera*>& cameras;
    using Key = std::tuple<int, int, int, int, int, int, int>;
    GameObject* best = nullptr;
    Key bestKey{};
    int order = 0;
    int panelOrder = 0;

    // Index of the last camera that draws the layer, or -1 when none does, which rules the node
    // out. Without cameras no layer is ruled out here, and the loading screen ranks above the
    // rest.
    int LayerRank(int layer) const {
        if (cameras.empty()) return layer == Layers::LoadingScreen ? 1 : 0;
        int rank = -1;
        for (std::size_t i = 0; i < cameras.size(); ++i)
            if (cameras[i]->Draws(layer)) rank = static_cast<int>(i);
        return rank;
    }

    // Gives a depth to a collider node with no enabled widget: the greatest among the active
    // widgets in its subtree, or the lowest int when there are none.
    static int MaxDepth(const GameObject& node) {
        int d = std::numeric_limits<int>::min();
        for (auto& c : node.components())
            if (auto* w = dynamic_cast<const UIWidget*>(c.get()); w && w->isActiveAndEnabled())
                d = std::max(d, w->depth());
        for (auto& child : node.children())
            if (child->activeInHierarchy()) d = std::max(d, MaxDepth(*child));
        return d;
    }

    // Returning early skips the whole subtree. Panel and depth arguments are passed by value, so
    // what a node sets reaches its descendants but not its siblings.
    void Walk(GameObject& node, UIPanel* panel, int pOrder, int rootDepth, int panelRootDepth) {
        if (!node.activeInHierarchy() || node.IsDestroyed()) return;
        // A separate pass, so a panel on the same node picks up this root's depth whatever the
        // component order.
        for (auto& c : node.components())
            if (auto* r = dynamic_cast<UIRoot*>(c.get()); r && !c->IsDestroyed() && c->enabled())
                rootDepth = r->depth;
        BoxCollider* collider = nullptr;
        bool hasCollider = false;
        UIWidget* widget = nullptr;
        bool answers = false;
        for (auto& c : node.components()) {
            Component* comp = c.get();
            if (comp->IsDestroyed()) continue;
            if (auto* p = dynamic_cast<UIPanel*>(comp); p && p->enabled()) {
                panel = p;
                pOrder = panelOrder++;
                panelRootDepth = rootDepth;
            }
            if (auto* b = dynamic_cast<BoxCollider*>(comp)) {
                // Noted even when the collider is disabled: such a node stops catching the pointer
                // instead of falling back to its widget's rectangle.
                hasCollider = true;
                if (b->enabled()) collider = b;
            }
            if (auto* w = dynamic_cast<UIWidget*>(comp); w && w->enabled() && !widget) widget = w;
            if (comp->enabled() && dynamic_cast<IUIEventHandler*>(comp)) answers = true;
        }
        int layer = node.layer();
        // A collider is enough by itself, so an object without handlers can still block what lies
        // behind it. A bare widget needs an enabled handler beside it.
        bool candidate = collider || (!hasCollider && widget && answers);
        if (candidate && layer != Layers::Hidden) {
            int rank = LayerRank(layer);
            float x0, y0, x1, y1;
            if (collider) {
                collider->LocalRect(x0, y0, x1, y1);
            } else {
                Vector4 d = widget->drawingDimensions();
                x0 = d.x, y0 = d.y, x1 = d.z, y1 = d.w;
            }
            Vector3 local = node.InverseTransformPoint(world);
            bool inside = local.x >= x0 && local.x <= x1 && local.y >= y0 && local.y <= y1;
            if (rank >= 0 && inside && (!panel || panel->IsVisible(world))) {
                int sorting = panel && panel->useSortingOrder() ? panel->sortingOrder() : 0;
                int pdepth = panel ? panel->depth() : 0;
                int wdepth = widget ? widget->depth() : MaxDepth(node);
                // Compared left to right, so widget depth decides only within one panel, or among
                // nodes without a panel. Of two buttons in a panel at depths 3 and 5, the one at 5
                // wins; at equal depths the later visited wins, which puts a child above its
                // parent.
                Key key{rank, panel ? panelRootDepth : 0, sorting, pdepth, panel ? pOrder : -1, wdepth, order};
                if (!best || key > bestKey) {
                    best = &node;
                    bestKey = key;
                }
            }
        }
        ++order;
        for (auto& child : node.children()) Walk(*child, panel, pOrder, rootDepth, panelRootDepth);
    }
};
}  // namespace

GameObject* UIInputRouter::Raycast(Vector2 screen) const {
    World& world = system_.world();
    std::vector<Camera*> cameras = world.FindObjectsOfType<Camera>();
    // LayerRank uses the list index as the rank, so inactive cameras are removed and the rest run
    // from lowest to highest depth.
    std::erase_if(cameras, [](Camera* c) { return !c->isActiveAndEnabled(); });
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
    HitWalker walker{system_.ScreenToWorld(screen), cameras};
    for (auto& root : world.Roots()) walker.Walk(*root, nullptr, -1, 0, 0);
    return walker.best;
}

// ----- collider -----

void BoxCollider::LocalRect(float& x0, float& y0, float& x1, float& y1) const {
    // Without a widget this falls through to center and size: center x 10 with width 40 spans -10
    // to 30.
    if (autoResizeFromWidget)
        if (auto* w = GetComponent<UIWidget>()) {
            Vector4 d = w->drawingDimensions();
            x0 = d.x, y0 = d.y, x1 = d.z, y1 = d.w;
            return;
        }
    x0 = center.x - size.x * 0.5f;
    x1 = center.x + size.x * 0.5f;
    y0 = center.y - size.y * 0.5f;
    y1 = center.y + size.y * 0.5f;
}

// ----- statics -----

namespace {
UIInputRouter& Router() {
    return UISystem::Get().Input();
}
}  // namespace

bool Input::GetKey(KeyCode k) {
    return Router().GetKey(k);
}
bool Input::GetKeyDown(KeyCode k) {
    return Router().GetKeyDown(k);
}
bool Input::GetKeyUp(KeyCode k) {
    return Router().GetKeyUp(k);
}
// Refers to the router's own buffer, which the next Process clears; copy the text to keep it.
const std::string& Input::inputString() {
    return Router().inputString();
}
// The last position routed, so it trails InputSource::pointer() while events are queued and stands
// still while ignoreAllEvents is set.
Vector2 Input::mousePosition() {
    return Router().mousePosition();
}
InputSource& Input::Source() {
    return Router().source();
}

const UITouch& UICamera::currentTouch() {
    return Router().touch();
}
GameObject* UICamera::hoveredObject() {
    return Router().hoveredObject();
}
GameObject* UICamera::selectedObject() {
    return Router().selectedObject();
}
void UICamera::SetSelectedObject(GameObject* object) {
    Router().SetSelectedObject(object);
}
bool UICamera::ignoreAllEvents() {
    return Router().ignoreAllEvents;
}
void UICamera::SetIgnoreAllEvents(bool ignore) {
    Router().ignoreAllEvents = ignore;
}
bool UICamera::isDragging() {
    return Router().touch().dragStarted;
}
GameObject* UICamera::Raycast(Vector2 screen) {
    return Router().Raycast(screen);
}

// Adds the listener on first request and returns the existing one afterwards, so callers share its
// events.
UIEventListener* UIEventListener::Get(GameObject* object) {
    if (!object) return nullptr;
    if (auto* l = object->GetComponent<UIEventListener>()) return l;
    return object->AddComponent<UIEventListener>();
}

}  // namespace engine
