/*
 * Moves a component's values between C++ variables and JSON, with one set of calls for reading,
 * writing and setting a single number by name. The constructor picks the mode, and the Value
 * overloads and Events branch on it. In reading, Get looks a name up and records it in asked_, so
 * that CheckUnknown, which has to run after the values were requested, can report what is left
 * over. In writing, Put fills the target object and PathOf turns object pointers into paths;
 * ResolvePath does the reverse when reading. A Value call that finds nothing, or the wrong type,
 * leaves the variable as it was.
 */
#include "engine/template/Fields.h"

#include <limits>

#include "engine/Debug.h"
#include "engine/ui/EventDelegate.h"

namespace engine {

using nlohmann::json;

// Logs and sets the flag but does not throw, so the caller goes on with the next value and one
// pass can report several problems.
void Fields::Context::Error(const std::string& message) {
    failed = true;
    std::string where = "Template '" + templatePath + "'";
    if (!nodePath.empty()) where += ", node '" + nodePath + "'";
    if (!componentKind.empty()) where += ", component '" + componentKind + "'";
    Debug::LogError(where + ": " + message);
}

Fields::Fields(const json& source, Context& context)
    : mode_(Mode::Read), source_(&source), context_(&context) {
    // Values are written straight into the component, past its setters.
    MarkDrawingChanged();
}

Fields::Fields(json& target, const GameObject* root)
    : mode_(Mode::Write), target_(&target), writeRoot_(root) {}

Fields::Fields(std::string_view name, double value)
    : mode_(Mode::SetNumber), numberName_(name), number_(value) {}

// Unlike Get, this does not record the name in asked_, so a value that is merely tested here still
// counts as unknown in CheckUnknown.
bool Fields::Has(const char* name) const {
    return mode_ == Mode::Read && source_ && source_->is_object() && source_->contains(name);
}

// The result points into the source JSON and is valid as long as that is neither changed nor
// destroyed. Null means the value is absent; a JSON null comes back as a non-null pointer.
const json* Fields::Get(const char* name) {
    // Recorded whether or not the source holds the name. A value of the wrong type is thus
    // reported once, as a type error, and not again as unknown.
    asked_.emplace(name);
    if (!source_ || !source_->is_object()) return nullptr;
    auto it = source_->find(name);
    return it == source_->end() ? nullptr : &*it;
}

void Fields::Put(const char* name, json value) {
    (*target_)[name] = std::move(value);
}

void Fields::TypeError(const char* name, const char* expected) {
    context_->Error("value '" + std::string(name) + "' must be " + expected);
}

void Fields::MissingComponent(const char* name, const std::string& path, const char* kind) {
    context_->Error("value '" + std::string(name) + "': the object '" + path + "' has no component of kind " +
                    kind);
}

void Fields::CheckUnknown() {
    if (mode_ != Mode::Read || !source_ || !source_->is_object()) return;
    for (auto& [key, value] : source_->items()) {
        // The component's kind is stored beside its values under this key, so it is not a
        // leftover.
        if (key == "type") continue;
        if (!asked_.contains(key)) context_->Error("unknown value '" + key + "'");
    }
}

GameObject* Fields::ResolvePath(const std::string& path, const char* field) {
    // Without a context or a root there is nothing to resolve against, and null is returned
    // without a message.
    GameObject* root = context_ ? context_->root : nullptr;
    if (!root) return nullptr;
    GameObject* found = path.empty() ? root : root->Find(path);
    if (!found)
        context_->Error("value '" + std::string(field) + "' names the path '" + path +
                        "', which does not exist");
    return found;
}

// Walks up from the object, putting each parent's name in front, and stops at writeRoot_, whose
// own name is not part of the path. For Close inside Panel inside the root it builds "Close", then
// "Panel/Close". For the root itself the loop does not run, and the empty result is what
// ResolvePath reads back as the root.
std::string Fields::PathOf(const GameObject* object) const {
    if (!object) return {};
    std::string path;
    for (const GameObject* o = object; o && o != writeRoot_; o = o->parent()) {
        if (!o->parent() && writeRoot_) return "@" + object->name();  // outside the written tree
        path = path.empty() ? o->name() : o->name() + "/" + path;
    }
    return path;
}

// ----- plain values -----

#define BINGO_NUMBER_SET(cast)      \
    if (mode_ == Mode::SetNumber) { \
        if (Matches(name)) {        \
            v = cast(number_);      \
            found_ = true;          \
        }                           \
        return;                     \
    }

void Fields::Value(const char* name, bool& v) {
    // The macro puts its argument directly in front of (number_), so this becomes a comparison
    // with zero: 0 gives false and 0.25 gives true. It also returns in SetNumber mode, which
    // leaves the lines below to the other two modes.
    BINGO_NUMBER_SET(0.0 !=)
    if (mode_ == Mode::Write) return Put(name, v);
    const json* j = Get(name);
    if (!j) return;
    if (j->is_boolean())
        v = j->get<bool>();
    else if (j->is_number_integer())
        v = j->get<int>() != 0;
    else
        TypeError(name, "true or false");
}

namespace {
// Accepts a floating-point number too and cuts its fraction, so 2.7 gives 2. On false, out is
// untouched, which lets callers pass the live variable.
template <class T>
bool ReadInteger(const json& j, T& out) {
    if (j.is_number_integer()) {
        out = j.get<T>();
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        double lo = static_cast<double>(std::numeric_limits<T>::min());
        double hi = static_cast<double>(std::numeric_limits<T>::max());
        // d != d holds for NaN alone. The range test comes before the cast because converting a
        // double that does not fit is undefined behaviour; for int, 3e9 is above 2147483647 and is
        // refused.
        if (d != d || d < lo || d > hi) return false;
        out = static_cast<T>(d);
        return true;
    }
    return false;
}
// Clamps where ReadInteger refuses: NaN gives 0, 3e9 gives 2147483647, and -1.9 gives -1.
int ToInt(double d) {
    if (d != d) return 0;
    if (d <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (d >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(d);
}
std::int64_t ToInt64(double d) {
    if (d != d) return 0;
    // The limits lie slightly inside the real range of about 9.223e18, because the largest int64
    // has no exact double and would round up to a value that does not fit. Anything from 9.2e18 up
    // goes straight to the maximum.
    if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(d);
}
// The length is checked before anything is written, but a non-number later in the array leaves the
// earlier elements already stored in out. Callers therefore read into a local array and copy it on
// success.
bool ReadFloats(const json& j, float* out, std::size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}
}  // namespace

void Fields::Value(const char* name, int& v) {
    BINGO_NUMBER_SET(ToInt)
    if (mode_ == Mode::Write) return Put(name, v);
    const json* j = Get(name);
    if (j && !ReadInteger(*j, v)) TypeError(name, "a whole number");
}

void Fields::Value(const char* name, std::int64_t& v) {
    BINGO_NUMBER_SET(ToInt64)
    if (mode_ == Mode::Write) return Put(name, v);
    const json* j = Get(name);
    if (j && !ReadInteger(*j, v)) TypeError(name, "a whole number");
}

void Fields::Value(const char* name, float& v) {
    BINGO_NUMBER_SET(static_cast<float>)
    if (mode_ == Mode::Write) return Put(name, v);
    const json* j = Get(name);
    if (!j) return;
    if (j->is_number())
        v = j->get<float>();
    else
        TypeError(name, "a number");
}

void Fields::Value(const char* name, double& v) {
    BINGO_NUMBER_SET(static_cast<double>)
    if (mode_ == Mode::Write) return Put(name, v);
    const json* j = Get(name);
    if (!j) return;
    if (j->is_number())
        v = j->get<double>();
    else
        TypeError(name, "a number");
}

void Fields::Value(const char* name, std::string& v) {
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) return Put(name, v);
    const json* j = Get(name);
    if (!j) return;
    if (j->is_string())
        v = j->get<std::string>();
    else
        TypeError(name, "a text");
}

void Fields::Value(const char* name, Vector2& v) {
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) return Put(name, json::array({v.x, v.y}));
    const json* j = Get(name);
    float f[2];
    if (!j) return;
    if (!ReadFloats(*j, f, 2)) return TypeError(name, "two numbers");
    v = {f[0], f[1]};
}

void Fields::Value(const char* name, Vector3& v) {
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) return Put(name, json::array({v.x, v.y, v.z}));
    const json* j = Get(name);
    if (!j) return;
    float f[3] = {0, 0, 0};
    // A two-element array fails the first call on its length, before f is touched, so z stays 0:
    // [4, 5] gives (4, 5, 0).
    if (ReadFloats(*j, f, 3) || ReadFloats(*j, f, 2))
        v = {f[0], f[1], f[2]};
    else
        TypeError(name, "two or three numbers");
}

void Fields::Value(const char* name, Vector4& v) {
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) return Put(name, json::array({v.x, v.y, v.z, v.w}));
    const json* j = Get(name);
    float f[4];
    if (!j) return;
    if (!ReadFloats(*j, f, 4)) return TypeError(name, "four numbers");
    v = {f[0], f[1], f[2], f[3]};
}

void Fields::Value(const char* name, Rect& v) {
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) return Put(name, json::array({v.x, v.y, v.width, v.height}));
    const json* j = Get(name);
    float f[4];
    if (!j) return;
    if (!ReadFloats(*j, f, 4)) return TypeError(name, "four numbers");
    v = {f[0], f[1], f[2], f[3]};
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

void Fields::Value(const char* name, Color& v) {
    if (mode_ == Mode::SetNumber) {
        // Animation curves address the channels as "name.r" ... "name.a".
        std::string base = name;
        const char channels[] = {'r', 'g', 'b', 'a'};
        float* values[] = {&v.r, &v.g, &v.b, &v.a};
        // The channel is part of the name: for a value called "tint", "tint.g" sets v.g, while
        // plain "tint" matches nothing.
        for (int i = 0; i < 4; ++i)
            if (numberName_ == base + "." + channels[i]) {
                *values[i] = static_cast<float>(number_);
                found_ = true;
            }
        return;
    }
    if (mode_ == Mode::Write) return Put(name, json::array({v.r, v.g, v.b, v.a}));
    const json* j = Get(name);
    if (!j) return;
    // Alpha starts at 1, so a colour given by three numbers is opaque.
    float f[4] = {0, 0, 0, 1};
    if (ReadFloats(*j, f, 4) || ReadFloats(*j, f, 3)) {
        v = {f[0], f[1], f[2], f[3]};
        return;
    }
    // "#rrggbb" or "#rrggbbaa"
    if (j->is_string()) {
        std::string text = j->get<std::string>();
        if (!text.empty() && text[0] == '#') text.erase(0, 1);
        if (text.size() == 6 || text.size() == 8) {
            // Alpha is preset for the six-digit form, which fills just the first three entries.
            // "#ff8000" gives 255, 128, 0 and keeps 255; the leading # may be left out.
            int bytes[4] = {0, 0, 0, 255};
            bool ok = true;
            for (std::size_t i = 0; i < text.size() / 2; ++i) {
                int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
                // The -1 of a bad digit still enters the sum below, but ok then keeps the bytes
                // from being used and the type error at the end is reached.
                if (hi < 0 || lo < 0) ok = false;
                bytes[i] = hi * 16 + lo;
            }
            if (ok) {
                v = ColorFromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
                return;
            }
        }
    }
    TypeError(name, "a colour ([r, g, b, a] or \"#rrggbb\")");
}

// Reading adds to the list instead of replacing it. Entries are checked one by one, so a malformed
// one is reported and skipped while the rest are kept.
void Fields::Events(const char* name, std::vector<EventDelegate>& list) {
    if (mode_ == Mode::SetNumber) return;
    if (mode_ == Mode::Write) {
        json out = json::array();
        for (auto& d : list) {
            if (d.callback) continue;  // code callbacks are not data
            json one = {{"target", PathOf(d.target.Get())}, {"method", d.method}};
            if (d.argument) one["argument"] = *d.argument;
            out.push_back(std::move(one));
        }
        Put(name, std::move(out));
        return;
    }
    const json* j = Get(name);
    if (!j) return;
    if (!j->is_array()) return TypeError(name, "an array of {target, method}");
    for (auto& item : *j) {
        if (!item.is_object() || !item.contains("method") || !item["method"].is_string()) {
            TypeError(name, "an array of {target, method}");
            continue;
        }
        EventDelegate d;
        d.method = item["method"].get<std::string>();
        // A missing target becomes the empty path and so means the root. ResolvePath reports a
        // path it cannot find, and that entry is then dropped after its other keys were checked.
        std::string path = item.value("target", std::string());
        d.target = ResolvePath(path, name);
        if (item.contains("argument") && item["argument"].is_string())
            d.argument = item["argument"].get<std::string>();
        for (auto& [key, value] : item.items())
            if (key != "target" && key != "method" && key != "argument")
                context_->Error("value '" + std::string(name) + "' has an unknown entry '" + key + "'");
        if (d.target) EventDelegate::Add(list, std::move(d));
    }
}

}  // namespace engine
