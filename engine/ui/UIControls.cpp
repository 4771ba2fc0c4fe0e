/*
 * Turns presses, drags, clicks and typed text into the state of buttons, toggles, bars and text
 * inputs, and shows that state on their widgets. A change generally goes through a setter that
 * cleans the new value, returns early if nothing changed, updates the visuals and then runs the
 * callback list. Each kind of control has one file-wide pointer to the control whose list is
 * running, set and restored by a shared helper, so a listener can ask who called it. Visuals are
 * updated before the callbacks, so listeners see a control that already shows its new state.
 */
#include <algorithm>
#include <cmath>

#include "engine/ui/Collider.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIInput.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIToggle.h"
#include "engine/ui/UIWidget.h"

namespace engine {

// ===== UIButton =====

namespace {
UIButton* currentButton = nullptr;
UIToggle* currentToggle = nullptr;
UIProgressBar* currentBar = nullptr;
UIInput* currentInput = nullptr;

// Runs a callback list with a "current" pointer set, restoring the earlier one afterwards.
template <class T>
void RunAsCurrent(T*& slot, T* self, EventDelegate::List& list) {
    T* previous = slot;
    slot = self;
    // The pointer must be restored on an exception too: RunClickHandlers refuses clicks while
    // currentButton is set, so a pointer left behind would block every button from then on.
    try {
        EventDelegate::Execute(list, &self->gameObject());
    } catch (...) {
        slot = previous;
        throw;
    }
    slot = previous;
}
}  // namespace

UIButton* UIButton::current() {
    return currentButton;
}

void UIButton::Awake() {
    if (!tweenTarget) tweenTarget = &gameObject();
    // The widget's own colour becomes the base for all tints, unless SetDefaultColor has already
    // supplied one.
    if (UIWidget* w = TargetWidget(); w && !defaultCaptured_) {
        defaultColor_ = w->color();
        defaultCaptured_ = true;
    }
}

void UIButton::OnEnable() {
    Apply();
}

UIWidget* UIButton::TargetWidget() const {
    GameObject* t = tweenTarget.Get();
    return t ? t->GetComponent<UIWidget>() : nullptr;
}

// Needs the component active, the button's own flag on and, if there is a BoxCollider, that
// collider enabled. A button without a collider can still be enabled.
bool UIButton::isEnabled() const {
    if (!isActiveAndEnabled() || !enabledFlag_) return false;
    auto* c = GetComponent<BoxCollider>();
    return !c || c->enabled();
}

void UIButton::SetIsEnabled(bool enabled) {
    enabledFlag_ = enabled;
    if (auto* c = GetComponent<BoxCollider>()) c->SetEnabled(enabled);
    // Enabling goes back to Normal even if the pointer is already over the button; the next hover
    // or press event corrects it.
    SetState(enabled ? State::Normal : State::Disabled);
}

void UIButton::SetState(State s) {
    state_ = s;
    Apply();
}

void UIButton::SetDefaultColor(Color c) {
    defaultColor_ = c;
    defaultCaptured_ = true;
    Apply();
}

void UIButton::Apply() {
    UIWidget* w = TargetWidget();
    if (!w) return;
    Color c = defaultColor_;
    // A state without a sprite of its own falls back to the normal one; if that is empty too, the
    // sprite is left alone.
    const std::string* sprite = &normalSprite;
    switch (state_) {
        case State::Hover:
            c = {defaultColor_.r * hover.r, defaultColor_.g * hover.g, defaultColor_.b * hover.b,
                 defaultColor_.a};
            if (!hoverSprite.empty()) sprite = &hoverSprite;
            break;
        case State::Pressed:
            c = {defaultColor_.r * pressed.r, defaultColor_.g * pressed.g, defaultColor_.b * pressed.b,
                 defaultColor_.a};
            if (!pressedSprite.empty()) sprite = &pressedSprite;
            break;
        case State::Disabled:
            c = {defaultColor_.r * disabledColor.r, defaultColor_.g * disabledColor.g,
                 defaultColor_.b * disabledColor.b, defaultColor_.a};
            if (!disabledSprite.empty()) sprite = &disabledSprite;
            break;
        default:
            break;
    }
    // The widget's present alpha is kept, so a change of state does not undo a fade that is
    // running on it.
    w->SetColor({c.r, c.g, c.b, w->alpha()});
    if (!sprite->empty())
        if (auto* s = dynamic_cast<UISprite*>(w)) s->SetSpriteName(*sprite);
}

void UIButton::OnPress(bool isPressed) {
    if (!isEnabled()) return;
    // On release the button returns to Hover if the pointer is still over it, otherwise to Normal.
    SetState(isPressed ? State::Pressed
                       : (UICamera::hoveredObject() == &gameObject() ? State::Hover : State::Normal));
}

void UIButton::OnHover(bool isOver) {
    // Hover changes are ignored during a press, so the pressed look stays until the release, even
    // if the pointer leaves.
    if (!isEnabled() || state_ == State::Pressed) return;
    SetState(isOver ? State::Hover : State::Normal);
}

void UIButton::OnClick() {
    RunClickHandlers();
}

void UIButton::RunClickHandlers() {
    // The pointer is shared by all buttons, so a click raised from inside any button's list is
    // dropped, not just one on the same button.
    if (currentButton || !isEnabled()) return;
    RunAsCurrent(currentButton, this, onClick);
}

// ===== UIToggle =====

UIToggle* UIToggle::current() {
    return currentToggle;
}

UIToggle* UIToggle::GetActiveToggle(int group) {
    for (UIToggle* t : World::Current().FindObjectsOfType<UIToggle>(true))
        if (t->group == group && t->value_ && !t->IsDestroyed()) return t;
    return nullptr;
}

void UIToggle::Awake() {
    // Written directly instead of through Set, so the starting value runs no change list and
    // leaves other toggles in the group as they are.
    value_ = startsActive;
    ApplyVisual();
}

void UIToggle::ApplyVisual() {
    // The mark is hidden by its alpha; its object stays active.
    if (UIWidget* w = activeSprite.Get()) w->SetAlpha(value_ ? 1.0f : 0.0f);
}

void UIToggle::Set(bool state, bool notify) {
    if (state == value_) return;
    // A radio choice is switched off only by switching another one on.
    if (!state && group != 0 && !optionCanBeNone) return;
    if (state && group != 0) {
        for (UIToggle* other : GetWorld().FindObjectsOfType<UIToggle>(true)) {
            if (other == this || other->group != group || !other->value_) continue;
            // Written directly because Set would refuse to switch off a member of a group. The
            // other toggle's listeners run while this one still reads as off, since value_ is
            // assigned only after the loop.
            other->value_ = false;
            other->ApplyVisual();
            if (notify) RunAsCurrent(currentToggle, other, other->onChange);
        }
    }
    value_ = state;
    ApplyVisual();
    if (notify) RunAsCurrent(currentToggle, this, onChange);
}

void UIToggle::OnClick() {
    if (!isActiveAndEnabled()) return;
    if (auto* c = GetComponent<BoxCollider>(); c && !c->enabled()) return;
    // In a group, clicking the toggle that is on does nothing unless optionCanBeNone is set,
    // because Set refuses it.
    Set(!value_, true);
}

// ===== UIProgressBar =====

UIProgressBar* UIProgressBar::current() {
    return currentBar;
}

// Records the full size once, from the background or else the foreground. This has to happen
// before ForceUpdate resizes the foreground, or the shortened bar would be taken for the full one.
void UIProgressBar::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    UIWidget* bg = backgroundWidget.Get();
    UIWidget* fg = foregroundWidget.Get();
    if (UIWidget* ref = bg ? bg : fg) {
        fullWidth_ = ref->width();
        fullHeight_ = ref->height();
    }
    ForceUpdate();
}

void UIProgressBar::Start() {
    Initialize();
    // As the toolkit does, the change list runs once at the start, so listeners see the first value.
    if (!currentBar && !onChange.empty()) RunAsCurrent(currentBar, this, onChange);
}

void UIProgressBar::Set(float v, bool notify) {
    v = Clamp01(v);
    if (numberOfSteps > 1) {
        float steps = static_cast<float>(numberOfSteps - 1);
        // Snaps to evenly spaced values with both ends included: 5 steps make 4 gaps, so 0.6
        // becomes 2.4, rounds to 2 and gives 0.5.
        v = std::round(v * steps) / steps;
    }
    // Compared after snapping, so a drag that stays within one step does not run the change list
    // again.
    if (v == value_) return;
    value_ = v;
    ForceUpdate();
    if (notify && isActiveAndEnabled()) RunAsCurrent(currentBar, this, onChange);
}

// The foreground's alpha stands for the whole bar; SetAlpha writes the same value to foreground,
// background and thumb.
float UIProgressBar::alpha() const {
    if (UIWidget* w = foregroundWidget.Get()) return w->alpha();
    if (UIWidget* w = backgroundWidget.Get()) return w->alpha();
    return 1;
}

void UIProgressBar::SetAlpha(float a) {
    if (UIWidget* w = foregroundWidget.Get()) w->SetAlpha(a);
    if (UIWidget* w = backgroundWidget.Get()) w->SetAlpha(a);
    if (GameObject* t = thumb.Get())
        if (auto* w = t->GetComponent<UIWidget>()) w->SetAlpha(a);
}

void UIProgressBar::ForceUpdate() {
    UIWidget* fg = foregroundWidget.Get();
    float v = value_;
    if (fg) {
        auto* sprite = dynamic_cast<UISprite*>(fg);
        if (sprite && sprite->type() == UISprite::Type::Filled) {
            // Only straight fills follow the bar's direction; any other fill direction keeps its
            // own setting and takes just the amount.
            if (sprite->fillDirection() == UISprite::FillDirection::Horizontal ||
                sprite->fillDirection() == UISprite::FillDirection::Vertical) {
                sprite->SetFillDirection(isHorizontal() ? UISprite::FillDirection::Horizontal
                                                        : UISprite::FillDirection::Vertical);
                sprite->SetInvert(isInverted());
            }
            sprite->SetFillAmount(v);
        } else if (fullWidth_ > 0) {
            if (isHorizontal())
                fg->SetWidth(std::max(2, static_cast<int>(std::lround(static_cast<float>(fullWidth_) * v))));
            else
                fg->SetHeight(
                    std::max(2, static_cast<int>(std::lround(static_cast<float>(fullHeight_) * v))));
        }
    }
    GameObject* t = thumb.Get();
    UIWidget* bg = backgroundWidget.Get() ? backgroundWidget.Get() : fg;
    if (t && bg) {
        auto c = bg->worldCorners();
        float f = isInverted() ? 1 - v : v;
        // The thumb slides between the midpoints of two opposite edges: corners 0 and 1 to corners
        // 2 and 3 when horizontal, 0 and 3 to 1 and 2 when vertical. World corners make it follow
        // a moved or rotated bar.
        Vector3 p = isHorizontal() ? Lerp((c[0] + c[1]) * 0.5f, (c[2] + c[3]) * 0.5f, f)
                                   : Lerp((c[0] + c[3]) * 0.5f, (c[1] + c[2]) * 0.5f, f);
        t->SetPosition(p);
    }
}

// Converts the point into the background's local space, then takes its share of the drawn area.
// With edges at -100 and 100, a local x of 50 gives 0.75, or 0.25 when inverted. Points beyond the
// edges clamp, an area without extent counts as 0, and without a widget the present value comes
// back, so Set changes nothing.
float UIProgressBar::ScreenToValue(Vector2 screen) const {
    UIWidget* bg = backgroundWidget.Get() ? backgroundWidget.Get() : foregroundWidget.Get();
    if (!bg) return value_;
    Vector3 local = bg->gameObject().InverseTransformPoint(UISystem::Get(GetWorld()).ScreenToWorld(screen));
    Vector4 d = bg->drawingDimensions();
    float v = isHorizontal() ? (d.z > d.x ? (local.x - d.x) / (d.z - d.x) : 0)
                             : (d.w > d.y ? (local.y - d.y) / (d.w - d.y) : 0);
    v = Clamp01(v);
    return isInverted() ? 1 - v : v;
}

void UISlider::OnPress(bool isPressed) {
    // A press jumps straight to the touched point; the release is ignored.
    if (isPressed && isActiveAndEnabled()) Set(ScreenToValue(UICamera::currentTouch().pos));
}

void UISlider::OnDrag(Vector2) {
    // Reads the touch's absolute position instead of adding up drag deltas, so the value cannot
    // drift away from the pointer.
    if (isActiveAndEnabled()) Set(ScreenToValue(UICamera::currentTouch().pos));
}

void UIScrollBar::SetBarSize(float size) {
    size = Clamp01(size);
    if (size == barSize_) return;
    barSize_ = size;
    // Only the thumb's size and place change; value_ stays and no change list runs.
    ForceUpdate();
}

void UIScrollBar::ForceUpdate() {
    UIWidget* fg = foregroundWidget.Get();
    UIWidget* bg = backgroundWidget.Get();
    if (!fg || !bg) return;
    // The thumb (foreground) keeps its own pivot; it is placed by its centre.
    Vector4 d = bg->drawingDimensions();
    float v = isInverted() ? 1 - value_ : value_;
    if (isHorizontal()) {
        float full = d.z - d.x;
        int w = std::max(2, static_cast<int>(std::lround(full * barSize_)));
        fg->SetWidth(w);
        // The width is read back because the widget may not accept the one asked for, and the
        // placing below must use the real one.
        w = fg->width();  // a thumb keeps its smallest size
        // The thumb travels only over the space it does not fill, so it never sticks out. For a
        // bar from -100 to 100 and a thumb of 50, value 0 puts the centre at -75 and value 1 at
        // 75.
        float centre = d.x + static_cast<float>(w) * 0.5f + (full - static_cast<float>(w)) * v;
        Vector3 world = bg->gameObject().TransformPoint({centre, (d.y + d.w) * 0.5f, 0});
        // The distance from the object's position to the widget's centre, measured after the
        // resize. Subtracting it puts the centre on the target point whatever the pivot is.
        Vector3 shift = fg->worldCenter() - fg->gameObject().position();
        fg->gameObject().SetPosition(world - shift);
    } else {
        float full = d.w - d.y;
        int h = std::max(2, static_cast<int>(std::lround(full * barSize_)));
        fg->SetHeight(h);
        h = fg->height();
        // Vertical bars run from the top.
        float centre = d.w - static_cast<float>(h) * 0.5f - (full - static_cast<float>(h)) * v;
        Vector3 world = bg->gameObject().TransformPoint({(d.x + d.z) * 0.5f, centre, 0});
        Vector3 shift = fg->worldCenter() - fg->gameObject().position();
        fg->gameObject().SetPosition(world - shift);
    }
}

void UIScrollBar::OnPress(bool isPressed) {
    if (isPressed && isActiveAndEnabled()) Set(ScreenToValue(UICamera::currentTouch().pos));
}

void UIScrollBar::OnDrag(Vector2) {
    if (isActiveAndEnabled()) Set(ScreenToValue(UICamera::currentTouch().pos));
}

// ===== UIInput =====

UIInput* UIInput::current() {
    return currentInput;
}

UIInput* UIInput::selection() {
    GameObject* s = UICamera::selectedObject();
    return s ? s->GetComponent<UIInput>() : nullptr;
}

namespace {
// Counts UTF-8 characters by skipping continuation bytes, which have the form 10xxxxxx: a two-byte
// letter counts once.
std::size_t CodePoints(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

// Filters text one UTF-8 character at a time, dropping what the rule does not allow and keeping
// the rest. The limit counts accepted characters, not bytes, and zero or less means no limit.
std::string UIInput::Validate(std::string_view text) const {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
        std::string_view ch = text.substr(i, len);
        i += len;
        if (characterLimit > 0 && count >= static_cast<std::size_t>(characterLimit)) break;
        char c = ch[0];
        bool ascii = len == 1;
        bool ok = true;
        switch (validation) {
            case Validation::Integer:
                // The minus is tested against what has been kept so far, not its place in the
                // input, so "a-5" becomes "-5".
                ok = ascii && (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && out.empty()));
                break;
            case Validation::Float:
                // Only the first point is kept: "1.2.3" becomes "1.23".
                ok = ascii && (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && out.empty()) ||
                               (c == '.' && out.find('.') == std::string::npos));
                break;
            case Validation::Alphanumeric:
                ok = ascii && std::isalnum(static_cast<unsigned char>(c));
                break;
            case Validation::Username:
                ok = ascii && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
                break;
            case Validation::Name:
                // Characters beyond ASCII pass unchecked, so accented letters and other scripts
                // can be used in names.
                ok = !ascii || std::isalpha(static_cast<unsigned char>(c)) || c == ' ' || c == '\'';
                break;
            default:
                // Drops codes below 32, such as tabs and line breaks.
                ok = !ascii || static_cast<unsigned char>(c) >= 32;
                break;
        }
        if (!ok) continue;
        out += ch;
        ++count;
    }
    return out;
}

void UIInput::SetValue(std::string v) {
    v = Validate(v);
    // Compared after filtering, so typing a character that is not allowed notifies nobody.
    if (v == value_) return;
    value_ = std::move(v);
    UpdateLabel();
    Changed();
}

void UIInput::Changed() {
    if (isActiveAndEnabled()) RunAsCurrent(currentInput, this, onChange);
}

bool UIInput::isSelected() const {
    return UICamera::selectedObject() == &gameObject();
}

void UIInput::SetIsSelected(bool selected) {
    if (selected)
        UICamera::SetSelectedObject(&gameObject());
    else if (isSelected())
        UICamera::SetSelectedObject(nullptr);
}

void UIInput::OnSelect(bool) {
    // The flag is not needed, because UpdateLabel asks isSelected itself; the call swaps between
    // the default text and the value.
    UpdateLabel();
}

void UIInput::Start() {
    // The label's own text becomes the default text if none was given. It must be read before
    // UpdateLabel overwrites it.
    if (UILabel* l = label.Get(); l && defaultText.empty() && value_.empty()) defaultText = l->text();
    UpdateLabel();
}

void UIInput::UpdateLabel() {
    UILabel* l = label.Get();
    if (!l) return;
    // An empty input shows its default text only while unselected; once selected it shows an empty
    // line.
    if (value_.empty() && !isSelected()) {
        l->SetText(defaultText);
        return;
    }
    // One star for each character, not each byte, so an accented letter does not show as two.
    l->SetText(inputType == InputType::Password ? std::string(CodePoints(value_), '*') : value_);
}

void UIInput::Update() {
    if (!isSelected()) return;
    const std::string& typed = Input::inputString();
    // New text goes through SetValue with the old value in front, so the filter and the character
    // limit apply to the whole.
    if (!typed.empty()) SetValue(value_ + typed);
    if (Input::GetKeyDown(KeyCode::Backspace) && !value_.empty()) {
        // Steps back over continuation bytes to the start of the last character, so a letter of
        // several bytes goes as a whole. Cutting one byte would leave broken UTF-8.
        std::size_t cut = value_.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(value_[cut]) & 0xC0) == 0x80) --cut;
        value_.erase(cut);
        UpdateLabel();
        Changed();
    }
    if (Input::GetKeyDown(KeyCode::Return)) {
        // Submit listeners run while the input is still selected and holds its value. The value is
        // not cleared here; that is left to a listener.
        RunAsCurrent(currentInput, this, onSubmit);
        SetIsSelected(false);
        UpdateLabel();
    }
}

}  // namespace engine
