#pragma once

#include <cstdint>

#include "core/JSONDataSerializer.h"

// A running mean: the number of samples and their mean. A NaN sample is ignored and a NaN result is
// stored as 0; infinite samples are not filtered.
class MiddleValue {
public:
    std::uint64_t Count = 0;

    double Value() const { return value; }
    // NaN stores 0.
    void SetValue(double newValue);

    // One more sample.
    void Add(double sample);
    // Folds another mean in; one without samples or with a NaN mean changes nothing.
    void Merge(const MiddleValue& other);

    friend bool operator==(const MiddleValue&, const MiddleValue&) = default;

private:
    double value = 0;
};

void to_json(Json& json, const MiddleValue& middleValue);
void from_json(const Json& json, MiddleValue& middleValue);
