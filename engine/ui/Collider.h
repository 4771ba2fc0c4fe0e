#pragma once

#include "engine/GameObject.h"

namespace engine {

class Fields;

// The area of an object that catches taps. Without one, an object catches taps over its widget when
// it has a component that answers them (a button, a toggle ...). A collider with no answering
// component still blocks what lies below it. Disabled, it catches nothing.
class BoxCollider : public Component {
public:
    Vector3 center;
    Vector3 size{100, 100, 0};
    // Sized from the widget on the same object, as editors keep it.
    bool autoResizeFromWidget = true;

    // The box in the object's own units: x0, y0, x1, y1.
    void LocalRect(float& x0, float& y0, float& x1, float& y1) const;
    void Reflect(Fields& f);
};

}  // namespace engine
