/*
 * Writes dates as round-trip text and reads them back, assigning the target as the last step so
 * that a failed read leaves it as it was.
 */
#include "player/PlayerJson.h"

#include <string>

namespace PlayerJson {

void WriteDate(Json& object, std::string_view name, const engine::DateTime& value) {
    object[std::string(name)] = value.ToString(engine::DateTime::IsoRoundTripFormat);
}

void ReadDate(const Json& object, std::string_view name, engine::DateTime& value) {
    const Json* member = JsonIO::FindMember(object, name);
    if (member == nullptr || member->is_null()) return;
    if (!member->is_string()) {
        // The conversion error knows nothing of the member, so it is caught here and thrown again
        // with the name attached.
        try {
            JsonIO::ThrowConversion(*member, "date");
        } catch (const JsonException& e) {
            throw e.InMember(name);
        }
    }
    auto parsed = engine::DateTime::TryParse(member->get_ref<const std::string&>(),
                                             engine::DateTimeStyles::RoundtripKind);
    if (!parsed)
        throw JsonException("Could not convert string to DateTime: " + member->get<std::string>() + ".")
            .InMember(name);
    value = *parsed;
}

}  // namespace PlayerJson
