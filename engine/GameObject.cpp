/*
 * Keeps the object tree working: switching objects and components on or off, placement, moving
 * between parents, lookup by name and named messages. An object owns its children and components,
 * while the World owns the root objects and carries out activation, routines and the queue for
 * Start. World placement is never stored; it is worked out from the local values along the parent
 * chain, so moving an object needs no update of its children. Activity is stored instead, in
 * activeInHierarchy_, and has to be brought up to date after a change of flag or parent.
 */
#include "engine/GameObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Debug.h"
#include "engine/Guard.h"
#include "engine/World.h"

namespace engine {

namespace Layers {
int NameToLayer(std::string_view name) {
    if (name == "Default") return Default;
    if (name == "UI") return UI;
    if (name == "LoadingScreen") return LoadingScreen;
    if (name == "Hidden") return Hidden;
    return -1;
}
// A number without a name gives an empty string, which NameToLayer turns into -1. A new layer has
// to be added to both functions.
std::string LayerToName(int layer) {
    switch (layer) {
        case Default:
            return "Default";
        case UI:
            return "UI";
        case LoadingScreen:
            return "LoadingScreen";
        case Hidden:
            return "Hidden";
        default:
            return {};
    }
}
}  // namespace Layers

// --- Component ---

const std::string& Component::name() const {
    return gameObject_->name();
}

// The flag is always stored, but the callbacks run only for a component that is awake, not
// destroyed and on an active object.
void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    MarkDrawingChanged();
    if (IsDestroyed() || !gameObject_->activeInHierarchy() || !awoken_) return;
    World& world = GetWorld();
    if (value) {
        enableNotified_ = true;
        OnEnable();
        // A component that has already started is not queued again, so Start does not repeat when
        // it is re-enabled.
        if (!started_) world.pendingStart_.push_back(this);
    } else {
        world.CallDisable(*this);
    }
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !IsDestroyed() && gameObject_->activeInHierarchy();
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    return GetWorld().StartRoutine(*this, std::move(routine));
}
void Component::StopCoroutine(RoutineHandle handle) {
    GetWorld().StopRoutine(handle);
}
void Component::StopAllCoroutines() {
    GetWorld().StopRoutinesOf(*this);
}

// A component keeps one handler per name; registering the name again replaces the earlier handler.
void Component::RegisterMessage(std::string name, MessageHandler handler) {
    for (auto& [n, h] : messages_)
        if (n == name) {
            h = std::move(handler);
            return;
        }
    messages_.emplace_back(std::move(name), std::move(handler));
}

const Component::MessageHandler* Component::FindMessage(std::string_view name) const {
    for (auto& [n, h] : messages_)
        if (n == name) return &h;
    return nullptr;
}

// --- GameObject ---

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
    // Children and components go first; they are unregistered by their own destructors.
    children_.clear();
    // Cleared explicitly because members are destroyed in reverse order of declaration, which
    // would take the components before the children.
    components_.clear();
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    return World::Current().CreateObject(std::move(name), parent);
}

void GameObject::SetLayerRecursively(int layer) {
    SetLayer(layer);
    for (auto& child : children_) child->SetLayerRecursively(layer);
}

// Under an inactive parent only activeSelf_ changes: now stays false, equals activeInHierarchy_,
// and the World is not called.
void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    MarkDrawingChanged();
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    bool now = value && parentActive;
    if (now == activeInHierarchy_) return;
    // A destroyed object only has its flag updated, without going through the World's activation.
    if (IsDestroyed()) {
        activeInHierarchy_ = now;
        return;
    }
    if (now)
        GetWorld().Activate(*this);
    else
        GetWorld().Deactivate(*this);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = activeSelf_ && parentActive;
    if (now == activeInHierarchy_) return;
    if (now)
        GetWorld().Activate(*this);
    else
        GetWorld().Deactivate(*this);
}

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
// Turns x towards y for positive degrees: (1, 0) by 90 gives (0, 1). Zero returns early, which
// saves the trigonometry for unrotated objects.
Vector3 Rotate(Vector3 v, float degrees) {
    if (degrees == 0) return v;
    float r = degrees * kDegToRad;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

// At each level the order is scale, rotate, move. With scale 2, rotation 90 and position (5, 0,
// 0), the point (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (5, 2, 0).
Vector3 GameObject::TransformPoint(Vector3 p) const {
    for (const GameObject* o = this; o; o = o->parent_) {
        p = {p.x * o->localScale_.x, p.y * o->localScale_.y, p.z * o->localScale_.z};
        p = Rotate(p, o->localRotationZ_);
        p = p + o->localPosition_;
    }
    return p;
}

Vector3 GameObject::InverseTransformPoint(Vector3 p) const {
    // From the root down, without a list of the ancestors (this runs for many objects a frame).
    if (parent_) p = parent_->InverseTransformPoint(p);
    // Undoes TransformPoint in reverse order: (5, 2, 0) from its example becomes (0, 2, 0), (2, 0,
    // 0) and finally (1, 0, 0).
    p = p - localPosition_;
    p = Rotate(p, -localRotationZ_);
    // A zero scale has no inverse, so that axis yields 0 instead of infinity or NaN.
    auto inv = [](float v, float s) { return s == 0 ? 0.0f : v / s; };
    return {inv(p.x, localScale_.x), inv(p.y, localScale_.y), inv(p.z, localScale_.z)};
}

Vector3 GameObject::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void GameObject::SetPosition(Vector3 world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

// Multiplies axis by axis and ignores rotation, so the skew from a rotated object under an
// unevenly scaled parent is not represented.
Vector3 GameObject::lossyScale() const {
    Vector3 s = localScale_;
    for (const GameObject* o = parent_; o; o = o->parent_)
        s = {s.x * o->localScale_.x, s.y * o->localScale_.y, s.z * o->localScale_.z};
    return s;
}

// The sum is not wrapped: 270 under 180 gives 450.
float GameObject::rotationZ() const {
    float r = 0;
    for (const GameObject* o = this; o; o = o->parent_) r += o->localRotationZ_;
    return r;
}

GameObject& GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

GameObject* GameObject::GetChild(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

int GameObject::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : GetWorld().Roots();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::SetSiblingIndex(std::size_t index) {
    auto& list = parent_ ? parent_->children_ : GetWorld().roots_;
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    if (it == list.end()) return;
    MarkDrawingChanged();
    auto self = std::move(*it);
    list.erase(it);
    // Clamped after the removal, so the index counts the remaining siblings: moving A in A, B, C
    // to 5 leaves two, clamps to 2 and gives B, C, A.
    index = std::min(index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

// An object counts as its own child here, which also lets SetParent refuse an object as its own
// parent.
bool GameObject::IsChildOf(const GameObject& ancestor) const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) {
        Debug::LogError("Cannot make '" + name_ + "' a child of its own descendant '" + newParent->name_ +
                        "'");
        return;
    }
    MarkDrawingChanged();
    // The world placement must be read before parent_ changes, since it is computed through the
    // old parents.
    Vector3 worldPos = position();
    float worldRot = rotationZ();
    Vector3 worldScale = lossyScale();

    World& world = GetWorld();
    auto& from = parent_ ? parent_->children_ : world.roots_;
    auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
    // Ownership is taken out before the erase; otherwise erasing the entry would delete this
    // object.
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);
    parent_ = newParent;
    auto& to = newParent ? newParent->children_ : world.roots_;
    to.push_back(std::move(self));

    if (worldPositionStays) {
        float parentRot = parent_ ? parent_->rotationZ() : 0;
        Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3::One();
        auto div = [](float v, float s) { return s == 0 ? 0.0f : v / s; };
        // World rotation 90 under a parent at 30 becomes local 60; world scale 2 under a parent
        // scale of 4 becomes 0.5.
        localRotationZ_ = worldRot - parentRot;
        localScale_ = {div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y),
                       div(worldScale.z, parentScale.z)};
        SetPosition(worldPos);
    }
    // Comes last, so any activation or deactivation happens with the new parent and placement in
    // place. A root counts as having an active parent.
    UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* node = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "A//B" equals "A/B" and an empty path returns this object.
        // Among children of the same name only the first is followed.
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (auto& child : node->children_)
            if (child->name_ == part) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        node = next;
    }
    return const_cast<GameObject*>(node);
}

// A child's own name is tested before its descendants, and its whole branch before the next
// sibling. This object's name is not tested.
GameObject* GameObject::FindContaining(std::string_view text) const {
    for (auto& child : children_) {
        if (child->name_.find(text) != std::string::npos) return child.get();
        if (auto* found = child->FindContaining(text)) return found;
    }
    return nullptr;
}

std::string GameObject::Path() const {
    return parent_ ? parent_->Path() + "/" + name_ : name_;
}

void GameObject::DontDestroyOnLoad() {
    root().dontDestroyOnLoad_ = true;
}

// Only the root's flag is read, so the answer can change when the object moves under another root.
bool GameObject::survivesSceneLoad() const {
    const GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->dontDestroyOnLoad_;
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // Must be set before OnAttached, because the component reaches its object through this
    // pointer.
    raw->gameObject_ = this;
    components_.push_back(std::move(component));
    MarkDrawingChanged();
    GetWorld().OnAttached(raw);
    return raw;
}

bool GameObject::SendMessage(std::string_view method, const std::optional<std::string>& argument,
                             bool requireReceiver) {
    bool answered = false;
    // Handlers may add components; walk by index over the ones present now.
    std::size_t count = components_.size();
    // The second bound covers a list that has become shorter during a handler.
    for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->IsDestroyed()) continue;
        if (auto* handler = c->FindMessage(method)) {
            // Set before the call, so a handler that throws still counts as an answer; Guarded
            // logs the failure and the loop goes on.
            answered = true;
            Guarded("the message handler", this, [&] { (*handler)(argument); });
        }
    }
    if (!answered && requireReceiver)
        Debug::LogError("SendMessage " + std::string(method) + " has no receiver on '" + Path() + "'");
    return answered;
}

}  // namespace engine
