#pragma once

#include <string>

// Markers that only change how an editor shows a field; nothing reads them at run time. Templates
// may name them beside a value to say how the value is meant to be edited.
struct LongStringAttribute {
    float height = 100;  // multi-line text field
};

struct ObjectPathAttribute {
    std::string type = "Object";  // the kind of object the path must name
};

struct TexturePathAttribute {};
