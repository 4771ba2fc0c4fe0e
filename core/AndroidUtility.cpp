/*
 * Asks the platform for its API level and low-RAM flag and keeps both answers for later calls. A
 * failed call is reported and its fallback is kept as well, so neither question is asked again
 * until ResetForTests clears the answers.
 */
#include "core/AndroidUtility.h"

#include <exception>

#include "core/Logger.h"
#include "core/Reporting.h"
#include "services/android/AndroidPlatform.h"

std::int32_t AndroidUtility::AndroidApiLevel() {
    if (!androidApiLevel) {
        try {
            androidApiLevel = services::AndroidPlatform::Instance().GetBuildVersionSdkInt();
        } catch (...) {
            Reporting::SendError("error_get_android_api_level", std::current_exception());
            androidApiLevel = 0;
        }
    }
    return *androidApiLevel;
}

bool AndroidUtility::IsLowRamDevice() {
    if (!isLowRamDevice) {
        // A failed level lookup gives 0 and so ends here as well, without asking the platform for
        // the flag.
        if (AndroidApiLevel() <= 18) {
            isLowRamDevice = false;
        } else {
            try {
                isLowRamDevice = services::AndroidPlatform::Instance().IsLowRamDevice();
            } catch (...) {
                Logger::LogError("Failed to call isLowRamDevice", LoggerGroups::UNGROUPED);
                Reporting::SendError("error_get_is_low_ram_device", std::current_exception());
                isLowRamDevice = false;
            }
        }
    }
    return *isLowRamDevice;
}

void AndroidUtility::ResetForTests() {
    androidApiLevel.reset();
    isLowRamDevice.reset();
}
