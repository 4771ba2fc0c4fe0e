#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/DrawingRevision.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;

// Named layers of the world.
namespace Layers {
inline constexpr int Default = 0;
inline constexpr int UI = 5;
inline constexpr int LoadingScreen = 8;
inline constexpr int Hidden = 9;
int NameToLayer(std::string_view name);  // -1 when unknown
std::string LayerToName(int layer);
}  // namespace Layers

// A behaviour attached to a GameObject. Lifecycle, in this order: Awake (the creation step, once,
// when the object is first active), OnEnable (each activation), Start (before the first Update),
// Update, LateUpdate, OnDisable, OnDestroy. Application notices arrive on the main thread.
class Component : public Object {
public:
    ~Component() override;
    GameObject& gameObject() const { return *gameObject_; }
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Routines hosted by this component. They stop when the object is deactivated or the component
    // destroyed; disabling only the component leaves them running.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    // Named messages: SendMessage on the object calls the handler registered under the name.
    using MessageHandler = std::function<void(const std::optional<std::string>&)>;
    void RegisterMessage(std::string name, MessageHandler handler);
    const MessageHandler* FindMessage(std::string_view name) const;

    template <class T>
    T* GetComponent() const;

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // Each step of physics: fixed steps of scaled time, run before Update (none while time is frozen).
    // These three empty callbacks take the component out of their phase: an override never calls
    // Component's own (it would stop being called).
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnLowMemory() {}

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable ran without a matching OnDisable
    std::size_t updateIndex_ = 0;
    std::size_t phaseIndex_[3] = {0, 0, 0};
    int routineCount_ = 0;
    std::vector<std::pair<std::string, MessageHandler>> messages_;
};

// A node of the world's object tree: name, layer, active flag, placement, components and children.
class GameObject : public Object {
public:
    // Creates an object at the root of the current world, or under a parent (local placement reset).
    static GameObject* Create(std::string name, GameObject* parent = nullptr);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int layer() const { return layer_; }
    void SetLayer(int layer) {
        if (layer_ != layer) MarkDrawingChanged();
        layer_ = layer;
    }
    void SetLayerRecursively(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    // Placement: 2D with a z rotation in degrees.
    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) {
        if (!(localPosition_ == p)) MarkDrawingChanged();
        localPosition_ = p;
    }
    float localRotationZ() const { return localRotationZ_; }
    void SetLocalRotationZ(float degrees) {
        if (localRotationZ_ != degrees) MarkDrawingChanged();
        localRotationZ_ = degrees;
    }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) {
        if (!(localScale_ == s)) MarkDrawingChanged();
        localScale_ = s;
    }
    Vector3 position() const;  // world position
    void SetPosition(Vector3 world);
    Vector3 lossyScale() const;
    float rotationZ() const;  // world z rotation
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    // Tree.
    GameObject* parent() const { return parent_; }
    GameObject& root();
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    GameObject* GetChild(std::size_t index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    // worldPositionStays keeps the world placement; otherwise the local placement is kept as it is.
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    bool IsChildOf(const GameObject& ancestor) const;
    // "A/B/C" below this object; nullptr when missing.
    GameObject* Find(std::string_view path) const;
    // Depth-first search for a descendant whose name contains the text.
    GameObject* FindContaining(std::string_view text) const;
    std::string Path() const;

    // Objects marked here (their root) survive scene loads.
    void DontDestroyOnLoad();
    bool survivesSceneLoad() const;

    // Components.
    template <class T, class... A>
    T* AddComponent(A&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    // Exact kind only, no derived kinds.
    template <class T>
    T* GetComponentExact() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the handler registered under the name on every component of this object. Returns
    // whether any component answered; a missing receiver is logged when required.
    bool SendMessage(std::string_view method, const std::optional<std::string>& argument = std::nullopt,
                     bool requireReceiver = false);

private:
    friend class World;
    friend class Component;
    explicit GameObject(std::string name);
    Component* Attach(std::unique_ptr<Component> component);
    void UpdateActiveInHierarchy(bool parentActive);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    std::string name_;
    int layer_ = Layers::Default;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool dontDestroyOnLoad_ = false;
    Vector3 localPosition_;
    float localRotationZ_ = 0;
    Vector3 localScale_ = Vector3::One();
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T, class... A>
T* GameObject::AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (!c->IsDestroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentExact() const {
    for (auto& c : components_)
        if (!c->IsDestroyed() && typeid(*c) == typeid(T)) return static_cast<T*>(c.get());
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->IsDestroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
        if (!c->IsDestroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) {
                out.push_back(t);
                if (firstOnly) return;
            }
    for (auto& child : children_) {
        child->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    // Depth first, without a list: views look their parts up as they are lent out.
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (auto& child : children_)
        if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

}  // namespace engine
