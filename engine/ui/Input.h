#pragma once

#include "engine/Guard.h"
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

namespace engine {

class UISystem;

enum class KeyCode {
    None,
    Escape,
    Return,
    Backspace,
    Delete,
    Tab,
    Space,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    Home,
    End,
    F1,
    F2,
    Count
};

// What a pointer, a keyboard or a script does, in screen pixels (origin top-left, y down).
struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, Scroll, KeyDown, KeyUp, Text };
    Type type = Type::PointerMove;
    Vector2 position;
    float scroll = 0;
    KeyCode key = KeyCode::None;
    std::string text;
};

// The queue that the window (or a test) fills; the toolkit routes it in the next frame's Input phase.
class InputSource {
public:
    void Push(InputEvent e) { events_.push_back(std::move(e)); }
    void Press(Vector2 at);
    void MoveTo(Vector2 at);
    void Release();  // where the pointer is
    void Release(Vector2 at);
    // Press and release at one point within one frame.
    void Tap(Vector2 at);
    void Scroll(Vector2 at, float amount);
    void KeyDown(KeyCode key);
    void KeyUp(KeyCode key);
    void PressKey(KeyCode key);  // down and up
    void Type(std::string text);

    std::vector<InputEvent> Take();
    bool Empty() const { return events_.empty(); }
    Vector2 pointer() const { return pointer_; }

private:
    std::vector<InputEvent> events_;
    Vector2 pointer_;
};

// Notices the toolkit sends to the object under the pointer; every component of that object that
// implements this hears them, in component order.
class IUIEventHandler {
public:
    virtual ~IUIEventHandler() = default;
    virtual void OnPress(bool /*isPressed*/) {}
    virtual void OnClick() {}
    virtual void OnHover(bool /*isOver*/) {}
    virtual void OnDragStart() {}
    // Pointer movement since the last notice, in screen pixels.
    virtual void OnDrag(Vector2 /*delta*/) {}
    virtual void OnDragEnd() {}
    virtual void OnDrop(GameObject* /*dragged*/) {}
    virtual void OnScroll(float /*delta*/) {}
    virtual void OnSelect(bool /*selected*/) {}
    virtual void OnKey(KeyCode /*key*/) {}
};

// The pointer's state while a notice is being sent.
struct UITouch {
    Vector2 pos, lastPos, delta, totalDelta, pressedPos;
    Ref<GameObject> pressed;  // the object the pointer went down on
    Ref<GameObject> current;  // the object under the pointer
    bool isPressed = false;
    bool dragStarted = false;
    double pressTime = 0;
};

// Routes the input of a frame: the topmost object under the pointer (by panel, then widget depth)
// gets press, release, click, drag and scroll; the selected text input gets typed text; keys are
// recorded for Input::GetKeyUp and friends.
class UIInputRouter {
public:
    explicit UIInputRouter(UISystem& system) : system_(system) {}
    void Process();

    InputSource& source() { return source_; }
    // The global switch: while set, pointer events and text are dropped (keys are still recorded).
    bool ignoreAllEvents = false;
    // Pixels the pointer must move before a press becomes a drag, and may move for a click.
    float dragThreshold = 5;
    float clickThreshold = 10;

    const UITouch& touch() const { return touch_; }
    GameObject* hoveredObject() const { return touch_.current.Get(); }
    GameObject* selectedObject() const { return selected_.Get(); }
    void SetSelectedObject(GameObject* object);

    // The topmost object catching taps at a screen point, or null.
    GameObject* Raycast(Vector2 screen) const;

    bool GetKey(KeyCode k) const { return held_[Index(k)]; }
    bool GetKeyDown(KeyCode k) const { return down_[Index(k)]; }
    bool GetKeyUp(KeyCode k) const { return up_[Index(k)]; }
    const std::string& inputString() const { return text_; }
    Vector2 mousePosition() const { return touch_.pos; }

private:
    static std::size_t Index(KeyCode k) { return static_cast<std::size_t>(k); }
    void PointerDown(Vector2 at);
    void PointerMove(Vector2 at);
    void PointerUp(Vector2 at);

    UISystem& system_;
    InputSource source_;
    UITouch touch_;
    Ref<GameObject> selected_;
    bool held_[static_cast<std::size_t>(KeyCode::Count)] = {};
    bool down_[static_cast<std::size_t>(KeyCode::Count)] = {};
    bool up_[static_cast<std::size_t>(KeyCode::Count)] = {};
    std::string text_;
};

// Sends a notice to every component of the object that answers UI notices.
template <class F>
void NotifyUI(GameObject* target, F&& notice) {
    if (!target || target->IsDestroyed() || !target->activeInHierarchy()) return;
    Ref<GameObject> keep(target);
    std::vector<Ref<Component>> receivers;
    for (auto& c : target->components())
        if (dynamic_cast<IUIEventHandler*>(c.get())) receivers.emplace_back(c.get());
    for (auto& r : receivers) {
        Component* c = r.Get();
        if (!c || c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
        // A handler that throws is logged; the other receivers and the frame go on.
        Guarded("a UI event handler", target, [&] { notice(*dynamic_cast<IUIEventHandler*>(c)); });
        if (!keep) return;
    }
}

// The current world's input, as the game reads it.
class Input {
public:
    static bool GetKey(KeyCode k);
    static bool GetKeyDown(KeyCode k);
    static bool GetKeyUp(KeyCode k);  // released in this frame
    static const std::string& inputString();
    static Vector2 mousePosition();
    static InputSource& Source();
};

// The toolkit's event state, as NGUI-style code reads it.
class UICamera {
public:
    static const UITouch& currentTouch();
    static GameObject* hoveredObject();
    static GameObject* selectedObject();
    static void SetSelectedObject(GameObject* object);
    static bool ignoreAllEvents();
    static void SetIgnoreAllEvents(bool ignore);
    static bool isDragging();
    static GameObject* Raycast(Vector2 screen);
};

// Events for code that wants to hear an object's notices without a component of its own.
class UIEventListener : public Component, public IUIEventHandler {
public:
    Event<GameObject*> onClick;
    Event<GameObject*, bool> onPress;
    Event<GameObject*, bool> onHover;
    Event<GameObject*, Vector2> onDrag;
    Event<GameObject*> onDragStart;
    Event<GameObject*> onDragEnd;
    Event<GameObject*, float> onScroll;
    Event<GameObject*, bool> onSelect;

    static UIEventListener* Get(GameObject* object);

    void OnPress(bool p) override { onPress.Invoke(&gameObject(), p); }
    void OnClick() override { onClick.Invoke(&gameObject()); }
    void OnHover(bool h) override { onHover.Invoke(&gameObject(), h); }
    void OnDragStart() override { onDragStart.Invoke(&gameObject()); }
    void OnDrag(Vector2 d) override { onDrag.Invoke(&gameObject(), d); }
    void OnDragEnd() override { onDragEnd.Invoke(&gameObject()); }
    void OnScroll(float d) override { onScroll.Invoke(&gameObject(), d); }
    void OnSelect(bool s) override { onSelect.Invoke(&gameObject(), s); }
};

}  // namespace engine
