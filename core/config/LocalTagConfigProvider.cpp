/*
 * Keeps one parsed tag object in memory, answers lookups straight from it and turns it back into
 * text. The constructor accepts nothing but a JSON object, FindTag hands out pointers into it, and
 * the two serializers differ only in layout: compact through BingoTagConfigJsonWriteConverter,
 * indented through JsonIO.
 */
#include "core/config/LocalTagConfigProvider.h"

#include <stdexcept>

namespace TagConfigUtility {

LocalTagConfigProvider::LocalTagConfigProvider(std::string_view configJsonText) {
    Json parsed = JsonIO::Parse(configJsonText);
    if (!parsed.is_object())
        throw JsonException("Error reading the tag configuration: the text is not a JSON object.");
    tags = std::move(parsed);
}

bool LocalTagConfigProvider::TryGetValueFromFirebase(const std::string&, std::string& value) {
    value.clear();
    return false;
}

const Json* LocalTagConfigProvider::FindTag(std::string_view key) const {
    auto it = tags.find(std::string(key));
    // The pointer refers into tags, so it must not be kept across a change of them.
    return it == tags.end() ? nullptr : &*it;
}

std::string LocalTagConfigProvider::Serialize(const Json& tags) {
    return BingoTagConfigJsonWriteConverter::WriteJson(tags);
}

std::string LocalTagConfigProvider::SerializeIntended(const Json& tags) {
    return JsonIO::Dump(tags, Formatting::Indented);
}

}  // namespace TagConfigUtility

std::string BingoTagConfigJsonWriteConverter::WriteJson(const Json& tags) {
    // Null is written as {} and any other non-object as its plain compact JSON.
    if (!tags.is_object() || tags.empty())
        return JsonIO::Dump(tags.is_null() ? Json::object() : tags, Formatting::None);
    std::string out = "{";
    bool first = true;
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        out += first ? "\n" : ",\n\n";
        first = false;
        out += JsonIO::Dump(Json(it.key()), Formatting::None);
        out += ":";
        out += JsonIO::Dump(it.value(), Formatting::None);
    }
    out += "\n}";
    return out;
}

Json BingoTagConfigJsonWriteConverter::ReadJson(std::string_view) {
    throw std::logic_error(
        "Reading a tag configuration with BingoTagConfigJsonWriteConverter is not implemented.");
}
