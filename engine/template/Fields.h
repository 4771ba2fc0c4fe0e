#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/template/AssetSource.h"
#include "engine/ui/Geometry.h"

namespace engine {

struct EventDelegate;

// The values of a component as an editor would set them. A component kind lists its values in a
// Reflect(Fields&) function; the same list serves to apply a template's values, to write them out, and
// to set one number by name (animation curves).
//
//   void Reflect(Fields& f) { Base::Reflect(f); f.Value("fullScreen", fullScreen); f.Ref("close", close); }
//
// References to other objects are paths from the template's root ("" is the root itself, null is none).
// Assets (templates, atlases, controllers ...) are resource paths loaded through their kind's Load.
class Fields {
public:
    enum class Mode { Read, Write, SetNumber };

    // Where the values come from and how references resolve; owned by the template instantiation.
    struct Context {
        std::string templatePath;
        GameObject* root = nullptr;
        std::string nodePath;
        std::string componentKind;
        // The template's own assets (a bundle's), asked before the built-in resources.
        const AssetSource* assets = nullptr;
        bool failed = false;
        void Error(const std::string& message);
    };

    // Applies the values of a JSON object.
    Fields(const nlohmann::json& source, Context& context);
    // Writes the values into a JSON object; references become paths from root.
    Fields(nlohmann::json& target, const GameObject* root);
    // Sets the one number named name (bool, int or float values) to value.
    Fields(std::string_view name, double value);

    Mode mode() const { return mode_; }
    bool reading() const { return mode_ == Mode::Read; }
    // Whether the source holds this value (reading); values the source lacks keep their defaults.
    bool Has(const char* name) const;
    // SetNumber: whether a value of that name was found.
    bool found() const { return found_; }

    void Value(const char* name, bool& v);
    void Value(const char* name, int& v);
    void Value(const char* name, std::int64_t& v);
    void Value(const char* name, float& v);
    void Value(const char* name, double& v);
    void Value(const char* name, std::string& v);
    void Value(const char* name, Vector2& v);
    void Value(const char* name, Vector3& v);
    void Value(const char* name, Vector4& v);
    void Value(const char* name, Color& v);
    void Value(const char* name, Rect& v);
    template <class T>
    void Value(const char* name, std::vector<T>& v);
    template <class T>
    void Value(const char* name, std::optional<T>& v);

    // An enumeration given by its names in value order (or by number).
    template <class E>
    void Enum(const char* name, E& v, std::initializer_list<const char*> names);

    // A reference to an object of the tree, or to a component of a kind on it.
    template <class T>
    void Ref(const char* name, engine::Ref<T>& v);
    template <class T>
    void Refs(const char* name, std::vector<engine::Ref<T>>& v);

    // An asset by resource path: P is a shared_ptr to a kind with a static Load(path) and a path member.
    template <class P>
    void Asset(const char* name, P& v);
    template <class P>
    void Assets(const char* name, std::vector<P>& v);

    // A list of callbacks set in the editor: [{ "target": "Path", "method": "Name", "argument": "..." }].
    void Events(const char* name, std::vector<EventDelegate>& list);

    // A nested record (a kind with Reflect(Fields&)) and a list of them.
    template <class R>
    void Record(const char* name, R& r);
    template <class R>
    void Records(const char* name, std::vector<R>& v);

    // Reports values of the source that no Reflect asked for.
    void CheckUnknown();

    // Object of a reference (for writing).
    GameObject* ResolvePath(const std::string& path, const char* field);
    std::string PathOf(const GameObject* object) const;

private:
    Fields() = default;
    const nlohmann::json* Get(const char* name);
    void Put(const char* name, nlohmann::json value);
    bool Matches(const char* name) { return mode_ == Mode::SetNumber && name == numberName_; }
    void TypeError(const char* name, const char* expected);
    // Reads a JSON array into v, each element through the one-value reader given.
    template <class E, class ReadOne>
    void ReadEach(const char* name, const char* expected, std::vector<E>& v, ReadOne readOne);
    void MissingComponent(const char* name, const std::string& path, const char* kind);
    template <class T>
    static nlohmann::json ToJson(const T& v);

    Mode mode_ = Mode::Read;
    const nlohmann::json* source_ = nullptr;
    nlohmann::json* target_ = nullptr;
    Context* context_ = nullptr;
    const GameObject* writeRoot_ = nullptr;
    std::set<std::string, std::less<>> asked_;
    std::string numberName_;
    double number_ = 0;
    bool found_ = false;
};

// ----- templates -----

template <class E, class ReadOne>
void Fields::ReadEach(const char* name, const char* expected, std::vector<E>& v, ReadOne readOne) {
    const nlohmann::json* j = Get(name);
    if (!j) return;
    if (!j->is_array()) return TypeError(name, expected);
    std::vector<E> result;
    for (auto& item : *j) {
        nlohmann::json wrap = nlohmann::json::object();
        wrap["v"] = item;
        Fields inner(wrap, *context_);
        E one{};
        readOne(inner, one);
        result.push_back(std::move(one));
    }
    v = std::move(result);
}

template <class T>
void Fields::Value(const char* name, std::vector<T>& v) {
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) {
        nlohmann::json out = nlohmann::json::array();
        for (auto& item : v) {
            nlohmann::json one = nlohmann::json::object();
            Fields inner(one, writeRoot_);
            T copy = item;
            inner.Value("v", copy);
            out.push_back(one["v"]);
        }
        Put(name, std::move(out));
        return;
    }
    ReadEach(name, "an array", v, [](Fields& inner, T& one) { inner.Value("v", one); });
}

template <class T>
void Fields::Value(const char* name, std::optional<T>& v) {
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) {
        if (!v) return Put(name, nullptr);
        T copy = *v;
        Value(name, copy);
        return;
    }
    const nlohmann::json* j = Get(name);
    if (!j) return;
    if (j->is_null()) {
        v.reset();
        return;
    }
    T one = v.value_or(T{});
    Value(name, one);
    v = one;
}

template <class E>
void Fields::Enum(const char* name, E& v, std::initializer_list<const char*> names) {
    if (mode_ == Mode::SetNumber) {
        if (Matches(name)) {
            v = static_cast<E>(static_cast<int>(number_));
            found_ = true;
        }
        return;
    }
    if (mode_ == Mode::Write) {
        auto index = static_cast<std::size_t>(static_cast<int>(v));
        if (index < names.size())
            Put(name, std::string(*(names.begin() + index)));
        else
            Put(name, static_cast<int>(v));
        return;
    }
    const nlohmann::json* j = Get(name);
    if (!j) return;
    if (j->is_number_integer()) {
        v = static_cast<E>(j->get<int>());
        return;
    }
    if (j->is_string()) {
        auto text = j->get<std::string>();
        int i = 0;
        for (const char* n : names) {
            if (text == n) {
                v = static_cast<E>(i);
                return;
            }
            ++i;
        }
        context_->Error("value '" + std::string(name) + "' has no choice '" + text + "'");
        return;
    }
    TypeError(name, "a name or a number");
}

template <class T>
void Fields::Ref(const char* name, engine::Ref<T>& v) {
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) {
        T* t = v.Get();
        if (!t) return Put(name, nullptr);
        const GameObject* object;
        if constexpr (std::is_base_of_v<GameObject, T>)
            object = t;
        else
            object = &t->gameObject();
        Put(name, PathOf(object));
        return;
    }
    const nlohmann::json* j = Get(name);
    if (!j) return;
    if (j->is_null()) {
        v = nullptr;
        return;
    }
    if (!j->is_string()) return TypeError(name, "a path");
    GameObject* object = ResolvePath(j->get<std::string>(), name);
    if (!object) return;
    if constexpr (std::is_base_of_v<GameObject, T>) {
        v = object;
    } else {
        T* c = object->GetComponent<T>();
        if (!c) return MissingComponent(name, j->get<std::string>(), typeid(T).name());
        v = c;
    }
}

template <class T>
void Fields::Refs(const char* name, std::vector<engine::Ref<T>>& v) {
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) {
        nlohmann::json out = nlohmann::json::array();
        for (auto& r : v) {
            nlohmann::json one = nlohmann::json::object();
            Fields inner(one, writeRoot_);
            auto copy = r;
            inner.Ref("v", copy);
            out.push_back(one.value("v", nlohmann::json()));
        }
        Put(name, std::move(out));
        return;
    }
    ReadEach(name, "an array of paths", v, [](Fields& inner, engine::Ref<T>& one) { inner.Ref("v", one); });
}

template <class P>
void Fields::Asset(const char* name, P& v) {
    using Kind = std::remove_const_t<typename P::element_type>;
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) {
        if (!v) return Put(name, nullptr);
        Put(name, v->path);
        return;
    }
    const nlohmann::json* j = Get(name);
    if (!j) return;
    if (j->is_null()) {
        v = nullptr;
        return;
    }
    if (!j->is_string()) return TypeError(name, "a resource path");
    auto path = j->get<std::string>();
    P loaded;
    if (context_->assets)
        if (auto found = context_->assets->FindAsset(typeid(Kind), path))
            loaded = std::const_pointer_cast<Kind>(std::static_pointer_cast<const Kind>(found));
    if (!loaded) loaded = Kind::Load(path);
    if (!loaded) {
        context_->Error("value '" + std::string(name) + "' names the resource '" + path +
                        "', which cannot be loaded");
        return;
    }
    v = loaded;
}

template <class P>
void Fields::Assets(const char* name, std::vector<P>& v) {
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) {
        nlohmann::json out = nlohmann::json::array();
        for (auto& a : v) out.push_back(a ? nlohmann::json(a->path) : nlohmann::json());
        Put(name, std::move(out));
        return;
    }
    ReadEach(name, "an array of resource paths", v, [](Fields& inner, P& one) { inner.Asset("v", one); });
}

template <class R>
void Fields::Record(const char* name, R& r) {
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) {
        nlohmann::json one = nlohmann::json::object();
        Fields inner(one, writeRoot_);
        r.Reflect(inner);
        Put(name, std::move(one));
        return;
    }
    const nlohmann::json* j = Get(name);
    if (!j) return;
    if (!j->is_object()) return TypeError(name, "an object");
    Fields inner(*j, *context_);
    r.Reflect(inner);
    inner.CheckUnknown();
}

template <class R>
void Fields::Records(const char* name, std::vector<R>& v) {
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) {
        nlohmann::json out = nlohmann::json::array();
        for (auto& r : v) {
            nlohmann::json one = nlohmann::json::object();
            Fields inner(one, writeRoot_);
            r.Reflect(inner);
            out.push_back(std::move(one));
        }
        Put(name, std::move(out));
        return;
    }
    const nlohmann::json* j = Get(name);
    if (!j) return;
    if (!j->is_array()) return TypeError(name, "an array of objects");
    std::vector<R> result;
    for (auto& item : *j) {
        if (!item.is_object()) {
            TypeError(name, "an array of objects");
            continue;
        }
        Fields inner(item, *context_);
        R one{};
        one.Reflect(inner);
        inner.CheckUnknown();
        result.push_back(std::move(one));
    }
    v = std::move(result);
}

}  // namespace engine
