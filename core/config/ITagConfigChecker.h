#pragma once

#include <string>

#include "core/JSONDataSerializer.h"

// Decides whether a tag configuration that did not come with the application may be used.
class ITagConfigChecker {
public:
    virtual ~ITagConfigChecker() = default;
    // True with object = the checked tag object and error = ""; false with object = null and error =
    // the reason.
    virtual bool CheckTagConfig(const std::string& text, Json& object, std::string& error) = 0;
};
