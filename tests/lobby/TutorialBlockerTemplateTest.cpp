#include <gtest/gtest.h>

#include "engine/Debug.h"
#include "engine/template/Template.h"
#include "engine/ui/Collider.h"
#include "lobby/LobbyController.h"
#include "support/WorldFixture.h"
#include "core/startup/PopupComponents.h"
#include "ui/UIComponents.h"

namespace {

class TutorialBlockerTemplateTest : public WorldTest {};

// The frame around the tutorial's opening reads without errors, each piece with its collider.
TEST_F(TutorialBlockerTemplateTest, TheFramePiecesReadWithoutErrorsAndCatchTaps) {
    RegisterPopupComponents();
    RegisterUIComponents();
    RegisterLobbyComponents();
    engine::LogCapture capture;
    engine::GameObject* blocker = engine::Instantiate(engine::Template::Load("Popups/Tutorial/TutorialWidgetBlocker"));
    ASSERT_NE(blocker, nullptr);
    EXPECT_TRUE(capture.Errors().empty()) << capture.Errors().front();
    int pieces = 0;
    for (const char* name : {"Left", "Right", "Top", "Bottom"}) {
        engine::GameObject* piece = blocker->Find(name);
        ASSERT_NE(piece, nullptr) << name;
        auto* collider = piece->GetComponent<engine::BoxCollider>();
        ASSERT_NE(collider, nullptr) << name;
        ++pieces;
    }
    EXPECT_EQ(pieces, 4);
}

}  // namespace
