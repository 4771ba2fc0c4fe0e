#pragma once

// The game's one JSON reader and writer.
//
// Records describe their members once with BINGO_JSON_RECORD (below), in declaration order, under
// the names the JSON uses; the members are written in that order. With the default settings a
// member holding null (an empty std::optional) is left out when writing, and when reading a
// missing member or a JSON null leaves the field as it was constructed; members the record does
// not know are skipped. Enumerations are written as their numbers. Malformed text and values of
// the wrong type throw JsonException.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/runtime/TextLimits.h"

// Keeps members in the order they were written.
using Json = nlohmann::ordered_json;

enum class Formatting { None, Indented };

struct JsonSerializerSettings {
    // Null members are left out when writing; a JSON null leaves the field at its default.
    bool ignoreNullValues = true;
    // Members the target type does not know are skipped; otherwise they are an error.
    bool ignoreMissingMembers = true;
    // Asks records that can to write their type name (the analytics queues' records read it
    // through JsonIO::CurrentSettings()).
    bool typeNames = false;
    // Enumeration numbers that name no value are an error (the tag configuration reads this way).
    bool strictEnumerations = false;
};

// A malformed text or a value that does not fit the member it is read into. what() ends with
// the member's path ("Path 'Stats.Count'.") when the failure lies inside a record.
class JsonException : public std::runtime_error {
public:
    explicit JsonException(const std::string& reason, std::string path = {});
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Reason() const { return reason_; }
    const std::string& Path() const { return path_; }
    // The same failure seen from the object holding it.
    JsonException InMember(std::string_view name) const;
    JsonException InElement(std::size_t index) const;

private:
    std::string reason_;
    std::string path_;
    std::string message_;
};

namespace JsonIO {

// The settings of the serializer that is reading or writing on this thread (defaults otherwise).
const JsonSerializerSettings& CurrentSettings();

class SettingsScope {
public:
    explicit SettingsScope(const JsonSerializerSettings& settings);
    ~SettingsScope();
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

private:
    const JsonSerializerSettings* previous_;
};

// Empty or blank text reads as null. Throws JsonException on malformed text.
Json Parse(std::string_view text);
std::string Dump(const Json& tree, Formatting formatting);

[[noreturn]] void ThrowConversion(const Json& value, std::string_view typeName);
// Shortest text that reads back as the same float, as the double the JSON keeps.
double FloatForJson(float value);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// The member of an object by exact name, else by name ignoring ASCII case; nullptr when absent.
const Json* FindMember(const Json& object, std::string_view name);

// Converts one value; specialised below for the types records hold. Anything else goes through
// nlohmann's to_json/from_json (the records made with BINGO_JSON_RECORD).
template <class T, class Enable = void>
struct Converter {
    static Json Write(const T& value) { return Json(value); }
    static void Read(const Json& json, T& value) { json.get_to(value); }
    static constexpr std::string_view Name() { return "object"; }
};

template <class T>
Json Write(const T& value) {
    return Converter<T>::Write(value);
}

// Failures of nlohmann itself come out as JsonException too.
template <class T>
void Read(const Json& json, T& value) {
    try {
        Converter<T>::Read(json, value);
    } catch (const nlohmann::json::exception& e) {
        throw JsonException(e.what());
    }
}

template <>
struct Converter<Json> {
    static Json Write(const Json& value) { return value; }
    static void Read(const Json& json, Json& value) { value = json; }
    static constexpr std::string_view Name() { return "JSON"; }
};

template <>
struct Converter<bool> {
    static Json Write(bool value) { return value; }
    static void Read(const Json& json, bool& value) {
        if (json.is_boolean())
            value = json.get<bool>();
        else if (json.is_number_integer())
            value =
                json.is_number_unsigned() ? json.get<std::uint64_t>() != 0 : json.get<std::int64_t>() != 0;
        else
            ThrowConversion(json, Name());
    }
    static constexpr std::string_view Name() { return "boolean"; }
};

template <class T>
struct Converter<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static Json Write(T value) { return value; }
    static void Read(const Json& json, T& value) {
        if (!json.is_number_integer()) ThrowConversion(json, Name());
        if (json.is_number_unsigned()) {
            auto number = json.get<std::uint64_t>();
            if (!std::in_range<T>(number)) ThrowRange(json);
            value = static_cast<T>(number);
        } else {
            auto number = json.get<std::int64_t>();
            if (!std::in_range<T>(number)) ThrowRange(json);
            value = static_cast<T>(number);
        }
    }
    static constexpr std::string_view Name() { return "integer"; }
    [[noreturn]] static void ThrowRange(const Json& json) {
        throw JsonException("JSON integer " + json.dump() + " is too large or small for a " +
                            std::to_string(sizeof(T) * 8) + "-bit integer.");
    }
};

template <class T>
struct Converter<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    // Non-finite values are written as the texts "NaN", "Infinity" and "-Infinity".
    static Json Write(T value) {
        if (std::isnan(value)) return "NaN";
        if (value == std::numeric_limits<T>::infinity()) return "Infinity";
        if (value == -std::numeric_limits<T>::infinity()) return "-Infinity";
        if constexpr (std::is_same_v<T, float>)
            return FloatForJson(value);
        else
            return static_cast<double>(value);
    }
    static void Read(const Json& json, T& value) {
        if (json.is_number()) {
            double number = json.get<double>();
            if constexpr (std::is_same_v<T, float>) {
                // Beyond the float range C# gives an infinity; a plain cast would be undefined.
                constexpr double max = std::numeric_limits<float>::max();
                if (number > max)
                    value = std::numeric_limits<float>::infinity();
                else if (number < -max)
                    value = -std::numeric_limits<float>::infinity();
                else
                    value = static_cast<float>(number);
            } else {
                value = static_cast<T>(number);
            }
            return;
        }
        if (json.is_string()) {
            const auto& text = json.get_ref<const std::string&>();
            if (text == "NaN") return void(value = std::numeric_limits<T>::quiet_NaN());
            if (text == "Infinity") return void(value = std::numeric_limits<T>::infinity());
            if (text == "-Infinity") return void(value = -std::numeric_limits<T>::infinity());
        }
        ThrowConversion(json, Name());
    }
    static constexpr std::string_view Name() { return "number"; }
};

template <>
struct Converter<std::string> {
    static Json Write(const std::string& value) { return value; }
    // Numbers and booleans are taken as their text, as the game's server data may send them.
    static void Read(const Json& json, std::string& value) {
        if (json.is_string())
            value = json.get<std::string>();
        else if (json.is_boolean())
            value = json.get<bool>() ? "True" : "False";
        else if (json.is_number())
            value = json.dump();
        else
            ThrowConversion(json, Name());
    }
    static constexpr std::string_view Name() { return "string"; }
};

template <class T>
struct Converter<std::optional<T>> {
    static Json Write(const std::optional<T>& value) { return value ? JsonIO::Write(*value) : Json(nullptr); }
    static void Read(const Json& json, std::optional<T>& value) {
        if (json.is_null()) {
            value.reset();
            return;
        }
        T item{};
        JsonIO::Read(json, item);
        value = std::move(item);
    }
    static constexpr std::string_view Name() { return Converter<T>::Name(); }
};

template <class T, class Allocator>
struct Converter<std::vector<T, Allocator>> {
    static Json Write(const std::vector<T, Allocator>& values) {
        Json array = Json::array();
        for (const auto& item : values) array.push_back(JsonIO::Write(static_cast<const T&>(item)));
        return array;
    }
    static void Read(const Json& json, std::vector<T, Allocator>& values) {
        if (!json.is_array()) ThrowConversion(json, Name());
        std::vector<T, Allocator> result;
        result.reserve(json.size());
        for (std::size_t i = 0; i < json.size(); ++i) {
            T item{};
            try {
                JsonIO::Read(json[i], item);
            } catch (const JsonException& e) {
                throw e.InElement(i);
            }
            result.push_back(std::move(item));
        }
        values = std::move(result);
    }
    static constexpr std::string_view Name() { return "array"; }
};

// Enumerations may name their values with BINGO_JSON_ENUM (read by number or by name) or
// BINGO_JSON_STRING_ENUM (also written by name).
template <class E>
struct EnumTable {
    const std::pair<E, std::string_view>* entries;
    std::size_t count;
    bool writeNames;
};

template <class E>
concept NamedEnum = requires(E value) {
    { BingoJsonEnumTable(value) } -> std::same_as<EnumTable<E>>;
};

template <class E>
std::optional<std::string_view> EnumName(E value) {
    if constexpr (NamedEnum<E>) {
        auto table = BingoJsonEnumTable(E{});
        for (std::size_t i = 0; i < table.count; ++i)
            if (table.entries[i].first == value) return table.entries[i].second;
    }
    return std::nullopt;
}

template <class E>
std::optional<E> EnumFromName(std::string_view name) {
    if constexpr (NamedEnum<E>) {
        auto table = BingoJsonEnumTable(E{});
        for (std::size_t i = 0; i < table.count; ++i)
            if (table.entries[i].second == name) return table.entries[i].first;
        for (std::size_t i = 0; i < table.count; ++i)
            if (EqualsIgnoreCase(table.entries[i].second, name)) return table.entries[i].first;
    }
    return std::nullopt;
}

template <class E>
struct Converter<E, std::enable_if_t<std::is_enum_v<E>>> {
    using Underlying = std::underlying_type_t<E>;
    static Json Write(E value) {
        if constexpr (NamedEnum<E>) {
            if (BingoJsonEnumTable(E{}).writeNames) {
                if (auto name = EnumName(value)) return std::string(*name);
            }
        }
        return static_cast<Underlying>(value);
    }
    static void Read(const Json& json, E& value) {
        if (json.is_string()) {
            auto found = EnumFromName<E>(json.get_ref<const std::string&>());
            if (!found) ThrowConversion(json, Name());
            value = *found;
            return;
        }
        Underlying number{};
        Converter<Underlying>::Read(json, number);
        // An unscoped enumeration without a fixed type cannot hold every number of its
        // underlying type: take only the values it names.
        if constexpr (std::is_convertible_v<E, Underlying> && NamedEnum<E>) {
            if (!EnumName(static_cast<E>(number))) ThrowConversion(json, Name());
        } else if constexpr (NamedEnum<E>) {
            if (JsonIO::CurrentSettings().strictEnumerations && !EnumName(static_cast<E>(number)))
                ThrowConversion(json, Name());
        }
        value = static_cast<E>(number);
    }
    static constexpr std::string_view Name() { return "enum"; }
};

// Map keys: text as it is, integers as decimal text, enumerations by name when named.
template <class K>
struct KeyText {
    static std::string Write(const K& key) {
        if constexpr (std::is_same_v<K, std::string>) {
            return key;
        } else if constexpr (std::is_enum_v<K>) {
            if (auto name = EnumName(key)) return std::string(*name);
            return std::to_string(static_cast<std::underlying_type_t<K>>(key));
        } else {
            static_assert(std::is_integral_v<K>, "JSON map keys are text, integers or enumerations");
            return std::to_string(key);
        }
    }
    static K Read(const std::string& text) {
        if constexpr (std::is_same_v<K, std::string>) {
            return text;
        } else {
            if constexpr (std::is_enum_v<K>) {
                if (auto named = EnumFromName<K>(text)) return *named;
            }
            Json json = engine::JsonNestsTooDeep(text) ? Json() : Json::parse(text, nullptr, false);
            if (!json.is_number_integer()) ThrowConversion(Json(text), "map key");
            K key{};
            JsonIO::Read(json, key);
            return key;
        }
    }
};

template <class Map>
struct MapConverter {
    using K = typename Map::key_type;
    using V = typename Map::mapped_type;
    static Json Write(const Map& map) {
        Json object = Json::object();
        for (const auto& [key, item] : map) object[KeyText<K>::Write(key)] = JsonIO::Write(item);
        return object;
    }
    static void Read(const Json& json, Map& map) {
        if (!json.is_object()) ThrowConversion(json, Name());
        Map result;
        for (const auto& [name, item] : json.items()) {
            try {
                V value{};
                JsonIO::Read(item, value);
                result[KeyText<K>::Read(name)] = std::move(value);
            } catch (const JsonException& e) {
                throw e.InMember(name);
            }
        }
        map = std::move(result);
    }
    static constexpr std::string_view Name() { return "object"; }
};

template <class K, class V, class C, class A>
struct Converter<std::map<K, V, C, A>> : MapConverter<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Converter<std::unordered_map<K, V, H, E, A>> : MapConverter<std::unordered_map<K, V, H, E, A>> {};

// One member of a record: written unless it is null and nulls are ignored.
template <class T>
void WriteMember(Json& object, std::string_view name, const T& value) {
    Json json = JsonIO::Write(value);
    if (json.is_null() && CurrentSettings().ignoreNullValues) return;
    object[std::string(name)] = std::move(json);
}

// One member of a record: a missing member (or a null, when nulls are ignored) keeps the field.
template <class T>
void ReadMember(const Json& object, std::string_view name, T& value) {
    const Json* member = FindMember(object, name);
    if (member == nullptr) return;
    if (member->is_null() && CurrentSettings().ignoreNullValues) return;
    try {
        JsonIO::Read(*member, value);
    } catch (const JsonException& e) {
        throw e.InMember(name);
    }
}

// False for a null (the record keeps its values); throws for anything but an object.
bool BeginRecord(const Json& json, std::string_view typeName);
// With ignoreMissingMembers off, a member outside `known` is an error.
void CheckMembers(const Json& json, std::string_view typeName, std::initializer_list<std::string_view> known);

}  // namespace JsonIO

class IDataSerializer {
public:
    virtual ~IDataSerializer() = default;

    // Empty text and "null" give a default-constructed T.
    template <class T>
    T Deserialize(std::string_view serializedData) const {
        JsonIO::SettingsScope scope(Settings());
        Json tree = JsonIO::Parse(serializedData);
        T value{};
        if (!tree.is_null()) JsonIO::Read(tree, value);
        return value;
    }

    // Indented text.
    template <class T>
    std::string Serialize(const T& obj) const {
        return SerializeAs(obj, Formatting::Indented);
    }

    virtual const JsonSerializerSettings& Settings() const = 0;

protected:
    template <class T>
    std::string SerializeAs(const T& obj, Formatting formatting) const {
        JsonIO::SettingsScope scope(Settings());
        return JsonIO::Dump(JsonIO::Write(obj), formatting);
    }
};

class JSONDataSerializer : public IDataSerializer {
public:
    JSONDataSerializer() = default;
    explicit JSONDataSerializer(JsonSerializerSettings serializerSettings)
        : serializerSettings(serializerSettings) {}

    using IDataSerializer::Serialize;
    template <class T>
    std::string Serialize(const T& obj, Formatting formatting) const {
        return SerializeAs(obj, formatting);
    }

    const JsonSerializerSettings& Settings() const override { return serializerSettings; }

    // Compact text with the default settings.
    template <class T>
    static std::string ToJson(const T& obj) {
        return JSONDataSerializer().Serialize(obj, Formatting::None);
    }

    template <class T>
    static T FromJson(std::string_view text) {
        return JSONDataSerializer().Deserialize<T>(text);
    }

private:
    JsonSerializerSettings serializerSettings;
};

// ---- Record and enumeration descriptions -------------------------------------------------------

#define BINGO_PP_PARENS ()
#define BINGO_PP_EXPAND(...) \
    BINGO_PP_EXPAND4(BINGO_PP_EXPAND4(BINGO_PP_EXPAND4(BINGO_PP_EXPAND4(__VA_ARGS__))))
#define BINGO_PP_EXPAND4(...) \
    BINGO_PP_EXPAND3(BINGO_PP_EXPAND3(BINGO_PP_EXPAND3(BINGO_PP_EXPAND3(__VA_ARGS__))))
#define BINGO_PP_EXPAND3(...) \
    BINGO_PP_EXPAND2(BINGO_PP_EXPAND2(BINGO_PP_EXPAND2(BINGO_PP_EXPAND2(__VA_ARGS__))))
#define BINGO_PP_EXPAND2(...) \
    BINGO_PP_EXPAND1(BINGO_PP_EXPAND1(BINGO_PP_EXPAND1(BINGO_PP_EXPAND1(__VA_ARGS__))))
#define BINGO_PP_EXPAND1(...) __VA_ARGS__
#define BINGO_PP_FOR_EACH(macro, context, ...) \
    __VA_OPT__(BINGO_PP_EXPAND(BINGO_PP_FOR_EACH_STEP(macro, context, __VA_ARGS__)))
#define BINGO_PP_FOR_EACH_STEP(macro, context, first, ...) \
    macro(context, first) __VA_OPT__(BINGO_PP_FOR_EACH_AGAIN BINGO_PP_PARENS(macro, context, __VA_ARGS__))
#define BINGO_PP_FOR_EACH_AGAIN() BINGO_PP_FOR_EACH_STEP

#define BINGO_JSON_WRITE_MEMBER(record, member) JsonIO::WriteMember(json, #member, record.member);
#define BINGO_JSON_READ_MEMBER(record, member) JsonIO::ReadMember(json, #member, record.member);
#define BINGO_JSON_MEMBER_NAME(record, member) #member,

// Defines to_json/from_json for a record from its public members, in the order given (the
// declaration order), each under its own name. Use it in the record's namespace, after the record:
//     struct Experience { std::int32_t Value = 0; std::int32_t Level = 1; };
//     BINGO_JSON_RECORD(Experience, Value, Level)
// List the data members first and then the members that stand for properties. A record whose
// properties are getter/setter pairs writes its own pair with the same helpers:
//     inline void to_json(Json& json, const Timer& t) {
//         json = Json::object();
//         JsonIO::WriteMember(json, "Seconds", t.Seconds);
//         JsonIO::WriteMember(json, "Running", t.Running());
//     }
//     inline void from_json(const Json& json, Timer& t) {
//         if (!JsonIO::BeginRecord(json, "Timer")) return;
//         JsonIO::ReadMember(json, "Seconds", t.Seconds);
//         bool running = t.Running();
//         JsonIO::ReadMember(json, "Running", running);
//         t.SetRunning(running);
//     }
// Other types join by defining to_json(Json&, const T&) and from_json(const Json&, T&) in
// their own namespace (engine::DateTime writes its round-trip ISO 8601 text that way).
#define BINGO_JSON_RECORD(Type, ...)                                                                         \
    inline void to_json(Json& json, const Type& record) {                                                    \
        json = Json::object();                                                                               \
        BINGO_PP_FOR_EACH(BINGO_JSON_WRITE_MEMBER, record, __VA_ARGS__)                                      \
    }                                                                                                        \
    inline void from_json(const Json& json, Type& record) {                                                  \
        if (!JsonIO::BeginRecord(json, #Type)) return;                                                       \
        BINGO_PP_FOR_EACH(BINGO_JSON_READ_MEMBER, record, __VA_ARGS__)                                       \
        JsonIO::CheckMembers(json, #Type, {BINGO_PP_FOR_EACH(BINGO_JSON_MEMBER_NAME, record, __VA_ARGS__)}); \
    }

#define BINGO_JSON_ENUM_ENTRY(Type, value) {Type::value, #value},
#define BINGO_JSON_ENUM_TABLE(Type, writeNames, ...)                      \
    inline JsonIO::EnumTable<Type> BingoJsonEnumTable(Type) {             \
        static const std::pair<Type, std::string_view> entries[] = {      \
            BINGO_PP_FOR_EACH(BINGO_JSON_ENUM_ENTRY, Type, __VA_ARGS__)}; \
        return {entries, sizeof entries / sizeof entries[0], writeNames}; \
    }

// Names an enumeration's values: written as numbers, read from numbers or names.
#define BINGO_JSON_ENUM(Type, ...) BINGO_JSON_ENUM_TABLE(Type, false, __VA_ARGS__)
// Names an enumeration's values and writes them by name.
#define BINGO_JSON_STRING_ENUM(Type, ...) BINGO_JSON_ENUM_TABLE(Type, true, __VA_ARGS__)
