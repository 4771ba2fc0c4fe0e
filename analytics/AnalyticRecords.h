#pragma once

#include <cstddef>
#include <string>

#include "analytics/IBingoAnalytic.h"
#include "core/JSONDataSerializer.h"

// Helpers the adapters' queued records share.
namespace AnalyticRecords {

// Parameters as a JSON object in order; after a round trip whole numbers read back as 64-bit
// integers and fractions as doubles.
Json ParametersToJson(const AnalyticParameters& parameters);
AnalyticParameters ParametersFromJson(const Json& json);
Json BalanceToJson(const AnalyticBalance& balance);
AnalyticBalance BalanceFromJson(const Json& json);

// The first `length` characters (UTF-8 sequences are kept whole).
std::string Cut(const std::string& text, std::size_t length);

// A record's member as text / number, with the type's default when absent or null.
std::string Text(const Json& json, const char* member);
std::int64_t Integer(const Json& json, const char* member);
double Number(const Json& json, const char* member);
bool Flag(const Json& json, const char* member);

// The stack text of a failure ("" for none): its type and message.
std::string StackText(std::exception_ptr exception);

}  // namespace AnalyticRecords
