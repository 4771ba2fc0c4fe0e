#pragma once

#include <string_view>

#include "core/JSONDataSerializer.h"
#include "engine/runtime/DateTime.h"

// Date-time members of the profile's records: the round-trip ISO 8601 text ("2024-07-03T14:05:09Z"),
// read back with its kind.
namespace PlayerJson {

void WriteDate(Json& object, std::string_view name, const engine::DateTime& value);
// A missing member or a null keeps the value; text that is not a date throws JsonException.
void ReadDate(const Json& object, std::string_view name, engine::DateTime& value);

}  // namespace PlayerJson
