/*
 * Converts event parameters and balances to JSON and back, and reads single members of such
 * records without throwing on a missing or mistyped one. Readers fall back to an empty or zero
 * value, so a damaged record yields less data instead of an error. Text shortening and exception
 * descriptions complete the set.
 */
#include "analytics/AnalyticRecords.h"

#include <typeinfo>

#include "analytics/Analytic.h"

namespace AnalyticRecords {

Json ParametersToJson(const AnalyticParameters& parameters) {
    Json json = Json::object();
    // A name that occurs twice keeps its last value, as a JSON object holds one value per name.
    // The capture &name = name is there because a lambda can't portably capture a structured
    // binding directly.
    for (const auto& [name, value] : parameters)
        std::visit([&, &name = name](const auto& v) { json[name] = v; }, value);
    return json;
}

AnalyticParameters ParametersFromJson(const Json& json) {
    AnalyticParameters parameters;
    if (!json.is_object()) return parameters;
    for (const auto& [name, value] : json.items()) {
        // The order of the tests matters: is_number is also true for integers, so the integer test
        // comes first or 5 would come back as 5.0. Nulls are dropped, and arrays and objects are
        // kept as their JSON text.
        if (value.is_boolean())
            parameters.emplace_back(name, value.get<bool>());
        else if (value.is_number_integer())
            parameters.emplace_back(name, value.get<std::int64_t>());
        else if (value.is_number())
            parameters.emplace_back(name, value.get<double>());
        else if (value.is_string())
            parameters.emplace_back(name, value.get<std::string>());
        else if (!value.is_null())
            parameters.emplace_back(name, value.dump());
    }
    return parameters;
}

Json BalanceToJson(const AnalyticBalance& balance) {
    Json json = Json::object();
    for (const auto& [name, value] : balance) json[name] = value;
    return json;
}

AnalyticBalance BalanceFromJson(const Json& json) {
    AnalyticBalance balance;
    if (!json.is_object()) return balance;
    // Entries that are not numbers are skipped; a fraction loses its decimals, so 2.9 reads as 2.
    for (const auto& [name, value] : json.items())
        if (value.is_number()) balance.emplace_back(name, value.get<std::int64_t>());
    return balance;
}

std::string Cut(const std::string& text, std::size_t length) {
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size() && count < length; ++count) {
        auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte tells how long the sequence is, so each pass moves one whole character.
        // Cutting "aé€" (1, 2 and 3 bytes) to 2 characters stops at byte 3 and gives "aé". A stray
        // continuation byte counts as one character.
        at += lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    }
    // at can pass the end when the last sequence is incomplete; the whole text is returned then.
    return at >= text.size() ? text : text.substr(0, at);
}

// A member of another type gives the default as well, here and in the three readers below.
std::string Text(const Json& json, const char* member) {
    auto it = json.find(member);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::int64_t Integer(const Json& json, const char* member) {
    auto it = json.find(member);
    return it != json.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}

double Number(const Json& json, const char* member) {
    auto it = json.find(member);
    return it != json.end() && it->is_number() ? it->get<double>() : 0;
}

bool Flag(const Json& json, const char* member) {
    auto it = json.find(member);
    // Only a JSON true counts; the number 1 reads as false.
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

std::string StackText(std::exception_ptr exception) {
    // Needed before the rethrow, which must not be given a null pointer.
    if (!exception) return {};
    try {
        // An exception_ptr can't be inspected directly, so it is thrown again and caught by type.
        // typeid on the reference gives the actual derived class, spelled the way the compiler
        // names types.
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return std::string(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace AnalyticRecords
