#include <gtest/gtest.h>

#include "core/Persistence.h"
#include "engine/storage/PreferenceStore.h"
#include "social/FacebookManager.h"
#include "support/WorldFixture.h"

class FacebookManagerTest : public WorldTest {
protected:
    void SetUp() override {
        world.Preferences();
        FacebookManager::ResetForTests();
    }
    void TearDown() override { FacebookManager::ResetForTests(); }
};

TEST_F(FacebookManagerTest, DisabledUntilTheSwitchSaysOtherwise) {
    EXPECT_TRUE(FacebookManager::IsDisabled());  // absent: disabled
    FacebookManager::SetIsDisabled(false);
    EXPECT_FALSE(FacebookManager::IsDisabled());
    EXPECT_FALSE(PersistenceManager::GetBool(FacebookManager::FACEBOOK_DISABLED_MODE_KEY, true));
    EXPECT_EQ(world.Preferences().PendingChanges(), 0u);  // saved at once

    // The value already held stores nothing.
    PersistenceManager::DeleteKey(FacebookManager::FACEBOOK_DISABLED_MODE_KEY);
    FacebookManager::SetIsDisabled(false);
    EXPECT_FALSE(PersistenceManager::HasKey(FacebookManager::FACEBOOK_DISABLED_MODE_KEY));

    // Read once: a later change of the preference is not seen until the next run.
    PersistenceManager::SetBool(FacebookManager::FACEBOOK_DISABLED_MODE_KEY, true);
    EXPECT_FALSE(FacebookManager::IsDisabled());
    FacebookManager::ResetForTests();
    EXPECT_TRUE(FacebookManager::IsDisabled());
}
