#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "engine/storage/TextResources.h"

namespace engine {

// What was made from resources, by resource path, kept apart for each resource overlay: a product's
// replaced file is never answered to another product run later in the same process. Not locked; the
// owner guards it.
template <class T>
class ResourceCache {
public:
    // The entry of the path under the overlay in use; nullptr when there is none.
    T* Find(std::string_view path) {
        auto set = sets.find(TextResources::OverlayId());
        if (set == sets.end()) return nullptr;
        auto it = set->second.find(path);
        return it == set->second.end() ? nullptr : &it->second;
    }
    void Put(std::string_view path, T value) { sets[TextResources::OverlayId()][std::string(path)] = std::move(value); }
    void Clear() { sets.clear(); }
    // Removes the entries (of every overlay) the predicate picks; how many went.
    template <class Predicate>
    std::size_t EraseIf(Predicate predicate) {
        std::size_t erased = 0;
        for (auto& [id, set] : sets)
            erased += std::erase_if(set, [&](const auto& entry) { return predicate(entry.second); });
        return erased;
    }

private:
    std::map<int, std::map<std::string, T, std::less<>>> sets;
};

}  // namespace engine
