#include <gtest/gtest.h>

#include "app/HeadlessPlayer.h"
#include "backend/popups/BackendPopups.h"
#include "ui/PopupsFixture.h"

namespace {

using HeadlessPlayerTest = PopupsTest;

// A returning player's login question is answered too, or a headless run would wait behind it for
// ever: as a guest, the choice told to the login like a tap on the button.
TEST_F(HeadlessPlayerTest, AnswersTheLoginQuestionAsAGuest) {
    engine::GameObject::Create("HeadlessPlayer")->AddComponent<HeadlessPlayer>();
    LoginPopupController* popup = manager->ShowLoginPopup();
    ASSERT_NE(popup, nullptr);
    int guest = 0, facebook = 0;
    popup->GuestSelected.AddToken([&] { ++guest; });
    popup->FacebookSelected.AddToken([&] { ++facebook; });
    Frames(3);
    EXPECT_EQ(guest, 1);
    EXPECT_EQ(facebook, 0);
    EXPECT_FALSE(manager->HasPopup());
}

}  // namespace
