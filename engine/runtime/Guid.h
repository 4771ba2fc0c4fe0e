#pragma once

#include <string>

namespace engine {

// A new random (version 4) globally unique identifier in its usual text form:
// "1b4e28ba-2fa1-41d2-883f-0016d3cca427", lower-case hex.
std::string NewGuid();

}  // namespace engine
