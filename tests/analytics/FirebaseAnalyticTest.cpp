/*
 * Checks that the Firebase dependency check does its work outside the frame loop and hands the
 * result to the main thread through the dispatcher. Dispatcher and adapter state is static, so it
 * is cleared before and after each test.
 */
#include <gtest/gtest.h>

#include "analytics/FirebaseAnalytic.h"
#include "core/Dispatcher.h"
#include "support/RealWait.h"
#include "support/WorldFixture.h"

class FirebaseAnalyticTest : public WorldTest {
protected:
    void SetUp() override {
        Dispatcher::ClearPending();
        Dispatcher::Initialize();
        FirebaseAnalytic::ResetForTests();
    }
    void TearDown() override {
        Dispatcher::ClearPending();
        FirebaseAnalytic::ResetForTests();
    }
};

TEST_F(FirebaseAnalyticTest, SuccessfulDependencyCheckPublishesTheAppOnTheMainThread) {
    EXPECT_TRUE(FirebaseAnalytic::IsFirebaseAvailable());
    FirebaseAnalytic::CheckDependencies();
    EXPECT_FALSE(FirebaseAnalytic::IsDependenciesChecked());  // never inside the call
    // Real time passes here but no frame does: the result may be queued, yet must not be
    // published.
    ASSERT_TRUE(testsupport::WaitWithoutFrames([] { return Dispatcher::PendingCount() > 0; }));
    EXPECT_FALSE(FirebaseAnalytic::IsDependenciesChecked());
    Frame();
    Frame();
    EXPECT_FALSE(FirebaseAnalytic::IsDependenciesChecked());  // two dispatcher frames to wait
    Frame();
    EXPECT_TRUE(FirebaseAnalytic::IsDependenciesChecked());
    EXPECT_EQ(FirebaseAnalytic::App(), services::FirebaseApp::DefaultInstance());

    FirebaseAnalytic::SetUserId("someone", true);  // no resources manager: nothing to start
}
