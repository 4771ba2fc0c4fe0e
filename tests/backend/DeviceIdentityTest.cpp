#include <gtest/gtest.h>

#include <memory>

#include "backend/DeviceIdentity.h"
#include "core/Persistence.h"
#include "engine/storage/PreferenceStore.h"
#include "support/WorldFixture.h"

namespace {

class DeviceIdentityTest : public WorldTest {
protected:
    void SetUp() override { Use(store); }
    void TearDown() override { PersistenceManager::SetPersistence(nullptr); }
    static void Use(engine::PreferenceStore& preferences) {
        PersistenceManager::SetPersistence(std::make_unique<PreferenceStorePersistance>(preferences));
    }

    engine::PreferenceStore store;
};

// One run reads the preferences once; a later run, here on another installation's preferences, has
// that installation's id and device, whatever an earlier run in the same process kept.
TEST_F(DeviceIdentityTest, EachRunReadsItsOwnInstallationsId) {
    world.Device().deviceUniqueIdentifier = "phone-a";
    EXPECT_EQ(DeviceIdentity::GetDeviceId(), "phone-a");
    EXPECT_EQ(store.GetString("DeviceIdentity", ""), "phone-a");
    store.SetString("DeviceIdentity", "changed");
    EXPECT_EQ(DeviceIdentity::GetDeviceId(), "phone-a");
    EXPECT_EQ(PlayFabDeviceUtility::Device().Id, "phone-a");
    {
        engine::World next(MakeOptions());
        engine::PreferenceStore other;
        Use(other);
        next.Device().deviceUniqueIdentifier = "phone-b";
        EXPECT_EQ(DeviceIdentity::GetDeviceId(), "phone-b");
        EXPECT_EQ(PlayFabDeviceUtility::Device().Id, "phone-b");
        EXPECT_EQ(other.GetString("DeviceIdentity", ""), "phone-b");
        Use(store);
    }
    // The first preferences again, as a restart finds them: the stored id wins over the device's.
    engine::World restart(MakeOptions());
    restart.Device().deviceUniqueIdentifier = "phone-c";
    EXPECT_EQ(DeviceIdentity::GetDeviceId(), "changed");
    EXPECT_EQ(PlayFabDeviceUtility::Device().Id, "changed");
}

}  // namespace
