#pragma once

#include <algorithm>
#include <cmath>

#include "engine/Math.h"

namespace engine {

// A clip region (centre x, y and size z = width, w = height) or any four floats.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(Vector4, Vector4) = default;
};

// An axis-aligned box given by its centre and half-size.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    Bounds() = default;
    Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 lo, Vector3 hi) {
        extents = (hi - lo) * 0.5f;
        center = lo + extents;
    }
    void Encapsulate(Vector3 p) {
        Vector3 lo = min(), hi = max();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        SetMinMax(lo, hi);
    }
    bool Contains(Vector3 p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
    }
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Where a widget's rectangle hangs from its position.
enum class Pivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// The pivot as fractions of the size: x 0 left .. 1 right, y 0 bottom .. 1 top.
inline Vector2 PivotOffset(Pivot pivot) {
    switch (pivot) {
        case Pivot::TopLeft:
            return {0, 1};
        case Pivot::Top:
            return {0.5f, 1};
        case Pivot::TopRight:
            return {1, 1};
        case Pivot::Left:
            return {0, 0.5f};
        case Pivot::Center:
            return {0.5f, 0.5f};
        case Pivot::Right:
            return {1, 0.5f};
        case Pivot::BottomLeft:
            return {0, 0};
        case Pivot::Bottom:
            return {0.5f, 0};
        case Pivot::BottomRight:
            return {1, 0};
    }
    return {0.5f, 0.5f};
}

inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float LerpF(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Color LerpColor(Color a, Color b, float t) {
    return {LerpF(a.r, b.r, t), LerpF(a.g, b.g, t), LerpF(a.b, b.b, t), LerpF(a.a, b.a, t)};
}
inline float Length(Vector3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
inline float Length(Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Exponential approach used by springs: how far of the way to go in deltaTime at this strength.
inline float SpringLerpFactor(float strength, float deltaTime) {
    if (deltaTime > 1) deltaTime = 1;
    int steps = static_cast<int>(std::round(deltaTime * 1000.0f));
    float dt = 0.001f * strength;
    if (!(dt < 1)) return 1;  // also catches NaN
    if (dt <= 0) return 0;
    float keep = std::pow(1 - dt, static_cast<float>(steps));
    return Clamp01(1 - keep);
}

inline Color ColorFromBytes(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.f, static_cast<float>(g) / 255.f, static_cast<float>(b) / 255.f,
            static_cast<float>(a) / 255.f};
}

}  // namespace engine
