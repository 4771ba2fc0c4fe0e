#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "engine/GameObject.h"

namespace engine {

class Fields;

// Every component kind a template can name: its name, how to add it, and its values (Reflect).
// The engine's own kinds are registered on first use; the game registers its kinds at start-up
// (a static registrar in a static library may be dropped by the linker, so call Register).
class ComponentRegistry {
public:
    using Factory = std::function<Component*(GameObject&)>;
    using Reflector = std::function<void(Component&, Fields&)>;
    struct Kind {
        std::string name;
        std::type_index type{typeid(void)};
        Factory make;
        Reflector reflect;
    };

    // The kind's values are listed by T::Reflect(Fields&) (inherited ones count).
    template <class T>
    static void Register(std::string name) {
        Register<T>(std::move(name), [](Component& c, Fields& f) { static_cast<T&>(c).Reflect(f); });
    }
    // A kind without values, or with values listed by a function.
    template <class T>
    static void Register(std::string name, Reflector reflect) {
        Add(Kind{std::move(name), std::type_index(typeid(T)),
                 [](GameObject& o) -> Component* { return o.AddComponent<T>(); }, std::move(reflect)});
    }
    template <class T>
    static void RegisterWithoutValues(std::string name) {
        Register<T>(std::move(name), [](Component&, Fields&) {});
    }

    static const Kind* Find(std::string_view name);
    // The kind of exactly this component's type, or null.
    static const Kind* FindFor(const Component& component);
    // Sets one number (bool, int, float) of the component by its value name; false when it has none.
    static bool SetNumber(Component& component, std::string_view name, double value);

private:
    static void Add(Kind kind);
};

}  // namespace engine
