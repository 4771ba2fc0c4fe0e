#pragma once

#include "engine/GameObject.h"

namespace engine {
class Fields;
}

// The quest progress block of the room-entry screens. This first cut is the block's node only; the
// lobby's quest screens fill it.
class QuestProgressInfoView : public engine::Component {
public:
    void Reflect(engine::Fields&) {}
};
