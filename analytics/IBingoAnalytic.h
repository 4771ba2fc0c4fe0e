#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// One parameter value of an analytics event.
using AnalyticValue = std::variant<std::int64_t, double, bool, std::string>;
// Event parameters in the order they were given.
using AnalyticParameters = std::vector<std::pair<std::string, AnalyticValue>>;

// One analytics service as the facade sees it. A service may throw; the facade isolates it.
class IBingoAnalytic {
public:
    virtual ~IBingoAnalytic() = default;
    virtual std::string Name() const = 0;
    // parameters is null for an event sent without a parameter map.
    virtual void SendEvent(const std::string& eventName, const AnalyticParameters* parameters) = 0;
    // exception may be null.
    virtual void SendError(const std::string& eventName, std::exception_ptr exception) = 0;
};
