#pragma once

#include <vector>

#include "engine/GameObject.h"

namespace engine {

class Fields;
class UIToggle;

// Shows objects while a toggle is on and hides others: tab strips switch their pages with it. It
// follows the toggle's changes, silent ones (a radio neighbour switched on) included. An object it
// brings back returns as it was when it hid it, so one its screen had hidden stays hidden.
class UIToggledObjects : public Component {
public:
    Ref<UIToggle> toggle;  // the toggle on the same object when not set
    std::vector<Ref<GameObject>> activate;
    std::vector<Ref<GameObject>> deactivate;

    void Apply();
    void Reflect(Fields& f);

protected:
    void Awake() override;
    void Start() override { Apply(); }
    void Update() override;

private:
    struct Kept {
        Ref<GameObject> object;
        bool active = true;
    };
    void Hide(std::vector<Ref<GameObject>>& objects, std::vector<Kept>& kept, bool first);
    static void Restore(std::vector<Kept>& kept);

    int applied = -1;
    std::vector<Kept> keptActivate, keptDeactivate;
};

}  // namespace engine
