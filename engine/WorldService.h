#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/World.h"

namespace engine {

// One instance of T per world, made on first use. The world keeps it alive through a frame hook that
// owns it, so it goes away with the world and never outlives the objects it serves. Main thread only.
template <class T>
class WorldService {
public:
    static T& Get() { return Get(World::Current()); }
    static T& Get(World& world) {
        auto& all = Instances();
        auto it = all.find(world.Serial());
        if (it != all.end())
            if (auto alive = it->second.lock()) return *alive;
        std::erase_if(all, [](auto& entry) { return entry.second.expired(); });
        auto made = std::make_shared<T>(world);
        // The hook runs in the Input phase and does nothing; its only job is to own the service.
        world.AddFrameHook(FramePhase::Input, [made] {});
        all[world.Serial()] = made;
        return *made;
    }
    // Null when the world has none yet.
    static T* Find(World& world) {
        auto& all = Instances();
        auto it = all.find(world.Serial());
        if (it == all.end()) return nullptr;
        auto alive = it->second.lock();
        return alive.get();
    }

private:
    static std::map<std::uint64_t, std::weak_ptr<T>>& Instances() {
        static std::map<std::uint64_t, std::weak_ptr<T>> instances;
        return instances;
    }
};

}  // namespace engine
