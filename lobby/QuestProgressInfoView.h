#pragma once

#include <vector>

#include "engine/GameObject.h"

namespace engine {
class Fields;
}
class AssetBundlesLoadersQueue;
class QuestProgressBlockView;

// The quest progress block of the room-entry screens: the quest's icon and a bar per task. The game
// has no quest, so the round setup hides it.
class QuestProgressInfoView : public engine::Component {
public:
    engine::Ref<engine::GameObject> iconAnchor;
    engine::Ref<engine::GameObject> loading;
    std::vector<engine::Ref<QuestProgressBlockView>> questProgressBlocks;
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    float fullFillDurationSeconds = 1;
    float updateDelaySeconds = 0.01f;
    float playFillTickSoundEverySeconds = 0.035f;

    void Reflect(engine::Fields& f);
};
