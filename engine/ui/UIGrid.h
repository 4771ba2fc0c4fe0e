#pragma once

#include <functional>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/Geometry.h"

namespace engine {

class Fields;

enum class UISorting { None, Alphabetic, Horizontal, Vertical, Custom };

// Lays its children out in cells of a fixed size, in lines of at most maxPerLine.
class UIGrid : public Component {
public:
    enum class Arrangement { Horizontal, Vertical, CellSnap };

    Arrangement arrangement = Arrangement::Horizontal;
    UISorting sorting = UISorting::None;
    Pivot pivot = Pivot::TopLeft;
    int maxPerLine = 0;
    float cellWidth = 200;
    float cellHeight = 200;
    bool hideInactive = true;
    bool keepWithinPanel = false;
    bool repositionNow = false;
    std::function<bool(GameObject*, GameObject*)> onCustomSort;
    std::function<void()> onReposition;

    // The children taking part, in layout order.
    std::vector<GameObject*> GetChildList() const;
    void Reposition();
    void Reflect(Fields& f);

protected:
    void Start() override;
    void Update() override;
};

// Lays its children out by their own widget bounds, in columns (0: one row) with padding.
class UITable : public Component {
public:
    enum class Direction { Down, Up };

    int columns = 0;
    Direction direction = Direction::Down;
    UISorting sorting = UISorting::None;
    Pivot pivot = Pivot::TopLeft;
    Pivot cellAlignment = Pivot::TopLeft;
    bool hideInactive = true;
    bool keepWithinPanel = false;
    Vector2 padding;
    bool repositionNow = false;
    std::function<void()> onReposition;
    std::function<bool(GameObject*, GameObject*)> onCustomSort;

    std::vector<GameObject*> GetChildList() const;
    void Reposition();
    void Reflect(Fields& f);

protected:
    void Start() override;
    void LateUpdate() override;
};

}  // namespace engine
