#pragma once

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/World.h"

// Base of the manager singletons: one live instance per type, kept across scene loads. A later copy
// (the start scene entered again) destroys its own object.
class BaseSingleton : public engine::Component {
public:
    // True when no live instance is stored for this type, or this component is it.
    bool IsUnique() const;

protected:
    // The creation step; subclasses that override it call this first.
    void Awake() override;
    virtual BaseSingleton* GetInstance() const = 0;
    virtual void StoreInstance() = 0;
    // One-time set-up of the surviving instance.
    virtual void UniqueAwake() {}
};

template <class T>
class Singleton : public BaseSingleton {
public:
    // Null until stored, and again once the instance's object is gone.
    static T* Instance() { return instance_.Get(); }
    static void SetInstance(T* value) { instance_ = value; }

protected:
    BaseSingleton* GetInstance() const override { return Instance(); }
    void StoreInstance() override {
        T* self = dynamic_cast<T*>(this);
        if (!self) throw std::bad_cast();
        instance_ = self;
    }

private:
    static inline engine::Ref<T> instance_;
};

// What the start scene's editor would hold: one manager object to copy, named as it should be named.
struct SingletonTemplate {
    std::string name;
    // Whether the template's manager type has no live instance yet.
    std::function<bool()> isUnique;
    // Adds the manager (and whatever else the template holds) to the new object.
    std::function<void(engine::GameObject&)> build;

    template <class T>
    static SingletonTemplate Of(std::string name, std::function<void(T&)> configure = nullptr) {
        return {std::move(name),
                [] {
                    // A manager deriving another's singleton (a skin's variant) answers the base's instance.
                    auto* instance = T::Instance();
                    return !instance || instance->IsDestroyed();
                },
                [configure](engine::GameObject& object) {
                    T* manager = object.AddComponent<T>();
                    if (configure && manager && !manager->IsDestroyed()) configure(*manager);
                }};
    }
};

// Creates the manager objects of the start scene from its templates, in order.
class SingletonManager : public engine::Component {
public:
    explicit SingletonManager(std::vector<SingletonTemplate> singletons = {})
        : singletons(std::move(singletons)) {}

    static void InitializeSingleton(const SingletonTemplate& singletonTemplate);

    std::vector<SingletonTemplate> singletons;

protected:
    void Awake() override;
};
