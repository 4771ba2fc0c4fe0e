#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// One parameter value of an analytics event.
using AnalyticValue = std::variant<std::int64_t, double, bool, std::string>;
// Event parameters in the order they were given.
using AnalyticParameters = std::vector<std::pair<std::string, AnalyticValue>>;
