#include "round_ui/TopUsers.h"

void TopUsers::AddUser(const BingoUserPtr& user, int position) {
    items.push_back({user, position});
}
