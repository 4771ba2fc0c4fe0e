/*
 * Stands in for an analytics service in tests by turning each event into one line of text and
 * keeping it in memory. Events, errors and first interactions are kept apart, so the order between
 * these kinds is not recorded.
 */
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "analytics/Analytic.h"

namespace testsupport {

// An analytics service that keeps what it was sent: events as "name" or "name{key=value,...}",
// errors as their names.
class RecordingAnalytic : public IBingoAnalytic {
public:
    std::vector<std::string> events;
    std::vector<std::string> errors;
    int firstInteractions = 0;

    std::string Name() const override { return "recording"; }
    void SendEvent(const std::string& eventName, const AnalyticParameters* parameters) override {
        std::string line = eventName;
        // Null parameters leave the bare name, while an empty list gives "name{}". A level of 3
        // and a won of true give "name{level=3,won=true}", in the order passed.
        if (parameters) {
            line += "{";
            for (std::size_t i = 0; i < parameters->size(); ++i) {
                if (i) line += ",";
                line += (*parameters)[i].first + "=" + Text((*parameters)[i].second);
            }
            line += "}";
        }
        events.push_back(line);
    }
    void SendError(const std::string& eventName, std::exception_ptr) override { errors.push_back(eventName); }
    void FirstInteraction() override { ++firstInteractions; }

    static std::string Text(const AnalyticValue& value) {
        if (auto* s = std::get_if<std::string>(&value)) return *s;
        if (auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
        if (auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
        // std::to_string prints six decimals, so 0.5 reads "0.500000".
        return std::to_string(std::get<double>(value));
    }
};

}  // namespace testsupport
