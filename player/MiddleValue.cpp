/*
 * Keeps a mean up to date without storing its samples and maps it to and from JSON; every write of
 * the mean goes through SetValue.
 */
#include "player/MiddleValue.h"

#include <cmath>

void MiddleValue::SetValue(double newValue) {
    value = std::isnan(newValue) ? 0 : newValue;
}

void MiddleValue::Add(double sample) {
    if (std::isnan(sample)) return;
    const double count = static_cast<double>(Count);
    // A mean of 4 over 2 samples plus a sample of 10 gives (4 * 2 + 10) / 3 = 6.
    SetValue((value * count + sample) / (count + 1));
    ++Count;
}

void MiddleValue::Merge(const MiddleValue& other) {
    // Leaving on an empty other also keeps the divisor below above zero.
    if (other.Count == 0 || std::isnan(other.value)) return;
    const double otherCount = static_cast<double>(other.Count);
    const double count = static_cast<double>(Count);
    SetValue((other.value * otherCount + value * count) / (otherCount + count));
    Count += other.Count;
}

void to_json(Json& json, const MiddleValue& middleValue) {
    json = Json::object();
    JsonIO::WriteMember(json, "Count", middleValue.Count);
    JsonIO::WriteMember(json, "Value", middleValue.Value());
}

void from_json(const Json& json, MiddleValue& middleValue) {
    if (!JsonIO::BeginRecord(json, "MiddleValue")) return;
    JsonIO::ReadMember(json, "Count", middleValue.Count);
    double value = middleValue.Value();
    JsonIO::ReadMember(json, "Value", value);
    middleValue.SetValue(value);
    JsonIO::CheckMembers(json, "MiddleValue", {"Count", "Value"});
}
