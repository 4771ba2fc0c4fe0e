/*
 * Holds the non-template half of the JSON layer: parsing and printing trees, looking up members,
 * and building errors. The record templates call in here while a SettingsScope makes the
 * serializer's settings current for the thread. A failure starts as a bare reason, and each
 * enclosing member or element rethrows it with a longer path.
 */
#include "core/JSONDataSerializer.h"

#include <algorithm>
#include <charconv>

#include "engine/runtime/TextLimits.h"

namespace {

const JsonSerializerSettings defaultSettings{};
// Null means that no scope is open on this thread and the defaults apply.
thread_local const JsonSerializerSettings* currentSettings = nullptr;

// Writes the start of a value, never more than about `limit` bytes however large or deep it is.
void Sketch(const Json& value, std::string& out, std::size_t limit, int depth) {
    // Checked on entry, so one piece can still overshoot the limit; Shown does the final trim.
    if (out.size() >= limit) return;
    if (value.is_array() || value.is_object()) {
        const bool array = value.is_array();
        out += array ? '[' : '{';
        // Stops the recursion: a non-empty container at depth 4 appears as "[...]" or "{...}".
        if (depth >= 4 && !value.empty()) {
            out += "...";
        } else {
            bool first = true;
            for (auto it = value.begin(); it != value.end() && out.size() < limit; ++it) {
                if (!first) out += ',';
                first = false;
                if (!array) out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace) + ':';
                Sketch(*it, out, limit, depth + 1);
            }
        }
        out += array ? ']' : '}';
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // Cutting before escaping avoids processing a huge text. The cut can split a UTF-8
        // character, which the replace handler tolerates instead of throwing.
        out += Json(text.substr(0, limit)).dump(-1, ' ', false, Json::error_handler_t::replace);
    } else {
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

std::string Shown(const Json& value) {
    constexpr std::size_t limit = 60;
    std::string text;
    Sketch(value, text, limit, 0);
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    return text;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// The reason is kept apart from the path so that a longer path can be added later without
// repeating the " Path" suffix.
JsonException::JsonException(const std::string& reason, std::string path)
    : std::runtime_error(reason), reason_(reason), path_(std::move(path)) {
    message_ = path_.empty() ? reason_ : reason_ + " Path '" + path_ + "'.";
}

// Paths grow from the inside out: "Count" inside "Stats" becomes "Stats.Count", while "[2]" inside
// "Items" becomes "Items[2]" without a dot.
JsonException JsonException::InMember(std::string_view name) const {
    std::string path(name);
    if (!path_.empty()) path += (path_.front() == '[' ? "" : ".") + path_;
    return JsonException(reason_, std::move(path));
}

JsonException JsonException::InElement(std::size_t index) const {
    std::string path = "[" + std::to_string(index) + "]";
    if (!path_.empty()) path += (path_.front() == '[' ? "" : ".") + path_;
    return JsonException(reason_, std::move(path));
}

namespace JsonIO {

const JsonSerializerSettings& CurrentSettings() {
    return currentSettings != nullptr ? *currentSettings : defaultSettings;
}

// Keeps only a pointer, so the settings must outlive the scope. Remembering the previous pointer
// lets scopes nest.
SettingsScope::SettingsScope(const JsonSerializerSettings& settings) : previous_(currentSettings) {
    currentSettings = &settings;
}

// Also runs when a read or write throws, so a failed call does not leave its settings behind.
SettingsScope::~SettingsScope() {
    currentSettings = previous_;
}

Json Parse(std::string_view text) {
    // True for empty text too, since there is no character to fail the test.
    bool blank = std::all_of(text.begin(), text.end(),
                             [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    if (blank) return nullptr;
    // Tested before parsing, so no tree is built for text that is too deep.
    if (engine::JsonNestsTooDeep(text))
        throw JsonException("The JSON text nests deeper than " + std::to_string(engine::MaxJsonNesting) +
                            " levels: " + engine::Excerpt(text, 40));
    try {
        // The true after the null callback makes malformed text throw, which the handler below
        // relies on.
        return Json::parse(text.begin(), text.end(), nullptr, true, /*ignore_comments=*/true);
    } catch (const nlohmann::json::exception& e) {
        // The parser quotes the token it stopped at, which can be a whole outside text.
        throw JsonException(engine::Excerpt(e.what(), 200));
    }
}

std::string Dump(const Json& tree, Formatting formatting) {
    // Invalid UTF-8 in a text is replaced rather than failing the whole write.
    return tree.dump(formatting == Formatting::Indented ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

void ThrowConversion(const Json& value, std::string_view typeName) {
    throw JsonException("Error converting value " + Shown(value) + " to type '" + std::string(typeName) +
                        "'.");
}

// Widening 0.1f directly would print as 0.10000000149011612. Going through its shortest text,
// "0.1", yields the double that prints as 0.1.
double FloatForJson(float value) {
    char buffer[32];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double result = static_cast<double>(value);
    std::from_chars(buffer, written.ptr, result);
    return result;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The size test must come first, because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// With both "id" and "ID" present, the exact spelling wins; otherwise the first match in document
// order does. The pointer refers into the object and is valid only while that stays alive and
// unchanged.
const Json* FindMember(const Json& object, std::string_view name) {
    auto exact = object.find(std::string(name));
    if (exact != object.end()) return &*exact;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (EqualsIgnoreCase(it.key(), name)) return &*it;
    return nullptr;
}

// A record's from_json calls this first and returns on false, before touching any field.
bool BeginRecord(const Json& json, std::string_view typeName) {
    if (json.is_null()) return false;
    if (!json.is_object())
        throw JsonException("Cannot read " + Shown(json) + " as the object " + std::string(typeName) + ".");
    return true;
}

void CheckMembers(const Json& json, std::string_view typeName,
                  std::initializer_list<std::string_view> known) {
    if (CurrentSettings().ignoreMissingMembers) return;
    for (auto it = json.begin(); it != json.end(); ++it) {
        // Ignores case as FindMember does, so a member that was read under another casing is not
        // reported as unknown.
        bool found = std::any_of(known.begin(), known.end(),
                                 [&](std::string_view name) { return EqualsIgnoreCase(name, it.key()); });
        if (!found)
            throw JsonException("Could not find member '" + it.key() + "' on object of type '" +
                                std::string(typeName) + "'.");
    }
}

}  // namespace JsonIO
