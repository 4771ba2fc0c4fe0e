#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace engine {

class World;
class Object;

namespace detail {
// Resolves a handle through the current world's registry; nullptr when stale or from another world.
Object* ResolveObject(std::uint64_t worldSerial, std::uint32_t id, std::uint32_t generation);
std::uint64_t WorldSerialOf(const Object* object);
}  // namespace detail

// Base of everything the world owns and can destroy. Registered in the world's handle registry for
// its lifetime, so weak handles can tell when it is gone.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    std::uint32_t InstanceId() const { return id_; }
    // True from the moment Destroy was called; the object is deleted at the end of the frame.
    bool IsDestroyed() const { return destroyed_; }
    World& GetWorld() const { return *world_; }

protected:
    Object();

private:
    friend class World;
    template <class T>
    friend class Ref;
    World* world_;
    std::uint32_t id_ = 0;
    std::uint32_t generation_ = 0;
    bool destroyed_ = false;
    bool destroyCallbacksDone_ = false;
};

// Weak handle to a world object: yields nullptr once its target has been deleted (at the end of the
// frame in which it was destroyed), or when the world it came from is gone.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Assign(target); }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : id_(other.id_), generation_(other.generation_), world_(other.world_) {}

    Ref& operator=(T* target) {
        Assign(target);
        return *this;
    }

    T* Get() const {
        if (id_ == 0) return nullptr;
        return static_cast<T*>(detail::ResolveObject(world_, id_, generation_));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Alive and not yet marked for destruction.
    bool IsAlive() const {
        T* target = Get();
        return target && !static_cast<const Object*>(target)->IsDestroyed();
    }
    void Reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    template <class U>
    friend class Ref;
    void Assign(T* target) {
        if (!target) {
            id_ = generation_ = 0;
            world_ = 0;
            return;
        }
        const Object* object = target;
        id_ = object->id_;
        generation_ = object->generation_;
        world_ = detail::WorldSerialOf(object);
    }
    std::uint32_t id_ = 0;
    std::uint32_t generation_ = 0;
    std::uint64_t world_ = 0;
};

}  // namespace engine
