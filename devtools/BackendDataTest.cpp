/*
 * Sends a sample of the account's user data to the backend's "UpdateUserData" script and prints
 * what comes back as JSON in a label. Start finds the manager and wires the buttons, Send joins
 * SampleData with the token of the manager's current state, and progress and replies reach the
 * label through Show. Send reads only the playfabManager field, so Start must have filled it
 * first. The callbacks hold an engine::Ref to the component and test it, so a late reply does
 * nothing once the component is gone.
 */
#include "devtools/BackendDataTest.h"

#include "backend/Dto.h"
#include "backend/PlayFabPlayerConverter.h"
#include "backend/PlayerListenerState.h"
#include "core/JSONDataSerializer.h"
#include "core/RoutineUtility.h"
#include "engine/runtime/DateTime.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "player/PlayerJson.h"

std::map<std::string, std::string> PlayfabTest::SampleData(bool newData) {
    Json purchases = {{"UnlockedList", Json::array()},
                      {"Frames", Json::array({"frame_gold", "frame_silver"})},
                      {"Daubers", Json::array()},
                      {"InVIPClub", false},
                      {"WasInVIPClub", false}};
    // The older form lacks these three keys altogether instead of holding them with zero or empty
    // values.
    if (newData) {
        purchases["AutoDaubsTime"] = 0;
        purchases["DaubHintsTime"] = 0;
        purchases["DynamicLinks"] = Json::object();
    }
    Json version = {{"Value", 42}};
    PlayerJson::WriteDate(version, "LastActivityDateUtc", engine::DateTime::UtcNow());
    // Both records are dumped to text because the request's data maps strings to strings.
    return {{PlayFabPlayerConverter::PURCHASES, purchases.dump()}, {PlayFabPlayerConverter::DATA_VERSION, version.dump()}};
}

void PlayfabTest::Start() {
    PlayFabManager* manager = playfabManager ? playfabManager.Get() : PlayFabManager::Instance();
    if (manager) {
        playfabManager = manager;
        engine::Ref<PlayfabTest> self(this);
        connected = manager->Connected.Add([self] {
            if (PlayfabTest* test = self.Get()) test->Show("Connected");
        });
        // The connection may have been made before the handler above was added, so it is also
        // checked here.
        if (manager->IsConnected()) Show("Connected");
    }
    engine::Ref<PlayfabTest> self(this);
    EngineObjectUtility::SetClickHandler(buttonNewData.Get(), [self] {
        if (PlayfabTest* test = self.Get()) test->Send(true);
    });
    EngineObjectUtility::SetClickHandler(buttonOldData.Get(), [self] {
        if (PlayfabTest* test = self.Get()) test->Send(false);
    });
}

void PlayfabTest::Send(bool newData) {
    PlayFabManager* manager = playfabManager.Get();
    // A missing manager and a state of another type both give null here and end in the same error
    // text.
    auto state = manager ? std::dynamic_pointer_cast<PlayerListenerState>(manager->CurrentState()) : nullptr;
    if (!state || !state->LoginData) {
        // Only the listening state holds a login to send with.
        Show(Json{{"error", "the backend is not logged in"}}.dump(2));
        return;
    }
    auto message = std::make_shared<UpdateUserDataRequestDto>();
    message->Data = SampleData(newData);
    message->Token = state->LoginData->Token;
    message->Permission = UserDataPermission::Public;
    Show("Sending");
    engine::Ref<PlayfabTest> self(this);
    state->ExecuteCloudScript<ResponseDto>(
        "UpdateUserData", message,
        [self](const ResponseDto& response) {
            PlayfabTest* test = self.Get();
            if (!test) return;
            Json json = {{"Result", response.Result}};
            // Platform and Model are optional in the reply, and a key is printed only when its
            // value is present.
            if (response.Platform) json["Platform"] = *response.Platform;
            if (response.Model) json["Model"] = *response.Model;
            test->Show(json.dump(2));
        },
        [self] {
            if (PlayfabTest* test = self.Get()) test->Show(Json{{"error", "UpdateUserData failed"}}.dump(2));
        });
}

void PlayfabTest::Show(const std::string& text) {
    if (engine::UILabel* l = responceLabel.Get()) l->SetText(text);
}

void PlayfabTest::Reflect(engine::Fields& f) {
    f.Ref("buttonNewData", buttonNewData);
    f.Ref("buttonOldData", buttonOldData);
    f.Ref("responceLabel", responceLabel);
    f.Ref("playfabManager", playfabManager);
}
