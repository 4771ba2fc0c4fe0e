#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/template/Template.h"

namespace engine {
class Fields;
}

// What a pooled object tells its pool: the template it was made from and whether it is free.
class IPoolable {
public:
    virtual ~IPoolable() = default;
    virtual const engine::TemplatePtr& Template() const = 0;
    virtual void SetTemplate(engine::TemplatePtr value) = 0;
    virtual bool FreeToUse() const = 0;
    virtual void Use() = 0;
    // The object's own placement node.
    virtual engine::GameObject& CachedTransform() = 0;
};

// The base of pooled views: free when made, in use (and active) after Use, free (and inactive) after
// Free. Neither moves the object.
class PoolableObject : public engine::Component, public IPoolable {
public:
    const engine::TemplatePtr& Template() const override { return template_; }
    void SetTemplate(engine::TemplatePtr value) override { template_ = std::move(value); }
    bool FreeToUse() const override { return freeToUse_; }
    void Use() override {
        freeToUse_ = false;
        gameObject().SetActive(true);
    }
    virtual void Free() {
        freeToUse_ = true;
        gameObject().SetActive(false);
    }
    engine::GameObject& CachedTransform() override { return gameObject(); }
    void Reflect(engine::Fields&) {}

private:
    engine::TemplatePtr template_;
    bool freeToUse_ = true;
};

// Objects made from templates and handed out again once freed. The pool never drops an object by
// itself; an object destroyed elsewhere is skipped.
template <class T>
class Pool {
    static_assert(std::is_base_of_v<IPoolable, T> && std::is_base_of_v<engine::Component, T>);

public:
    explicit Pool(int capacity) { Objects.reserve(static_cast<std::size_t>(capacity > 0 ? capacity : 0)); }

    // Every object the pool has made, in the order made.
    std::vector<engine::Ref<T>> Objects;

    // Forgets the objects; they stay as they are.
    void Clear() { Objects.clear(); }

    // A free object of this template (moved under parent at zero local position, on the parent's layer)
    // or a new one; marked in use and activated. Null only when no object can be made.
    T* GetObject(const engine::TemplatePtr& source, engine::GameObject* parent) {
        T* found = nullptr;
        for (auto& ref : Objects) {
            T* o = ref.Get();
            if (o && !o->IsDestroyed() && o->FreeToUse() && o->Template() == source) {
                found = o;
                break;
            }
        }
        if (found && parent) {
            engine::GameObject& placement = found->CachedTransform();
            placement.SetParent(parent, true);
            placement.SetLocalPosition({});
            placement.SetLayer(parent->layer());
        }
        if (!found) {
            found = Create(source, parent);
            if (!found) return nullptr;
            Objects.emplace_back(found);
        }
        found->Use();
        return found;
    }

    // A copy of the template: under parent with reset placement and the parent's layer on its root, or
    // at the top of the scene.
    T* Create(const engine::TemplatePtr& source, engine::GameObject* parent) {
        engine::GameObject* made =
            engine::Instantiate(source, parent, parent ? engine::Placement::Reset : engine::Placement::Keep);
        if (!made) return nullptr;
        if (parent) made->SetLayer(parent->layer());
        T* component = made->GetComponent<T>();
        if (!component) {
            engine::Debug::LogError("Pool: the template '" + source->path +
                                    "' has no component of the pooled kind");
            engine::DestroyImmediate(made);
            return nullptr;
        }
        component->SetTemplate(source);
        return component;
    }
};

using DefaultPool = Pool<PoolableObject>;
