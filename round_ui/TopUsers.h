#pragma once

#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "game/UserData.h"

namespace engine {
class Fields;
}

// The top-players strip of the round screen: one entry per bingo of the round, by place.
class TopUsers : public engine::Component {
public:
    struct Item {
        BingoUserPtr user;
        // 1-based.
        int position = 0;
    };

    void AddUser(const BingoUserPtr& user, int position);
    void Clear() { items.clear(); }
    const std::vector<Item>& Items() const { return items; }

    void Reflect(engine::Fields&) {}

protected:
    void Awake() override { items.reserve(64); }

private:
    std::vector<Item> items;
};
