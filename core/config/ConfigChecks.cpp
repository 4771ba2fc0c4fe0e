#include "core/config/ConfigChecks.h"

#include "engine/runtime/Format.h"

namespace ConfigCheck {

void Fail(std::string_view where, const std::string& problem) {
    throw ConfigValueException("The tag configuration's \"" + std::string(where) + "\": " + problem);
}

std::string Text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return engine::Format("{0}", value);
}

}  // namespace ConfigCheck
