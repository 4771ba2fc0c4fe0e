#pragma once

#include <map>
#include <string>

#include "backend/PlayFabManager.h"
#include "engine/Event.h"
#include "engine/GameObject.h"

namespace engine {
class Fields;
class UIButton;
class UILabel;
}  // namespace engine

// The backend user-data test scene: each button sends one sample "UpdateUserData" of the server
// user data ("Purchases" and "DataVersion"), in the current or the older purchase record form. It
// overwrites those keys of the logged-in account: a developer aid for test accounts.
class PlayfabTest : public engine::Component {
public:
    // The sample data of a button: with the newer purchase fields or without them.
    static std::map<std::string, std::string> SampleData(bool newData);
    void Send(bool newData);
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> buttonNewData, buttonOldData;
    engine::Ref<engine::UILabel> responceLabel;
    engine::Ref<PlayFabManager> playfabManager;

protected:
    void Start() override;

private:
    void Show(const std::string& text);
    engine::Subscription connected;
};
