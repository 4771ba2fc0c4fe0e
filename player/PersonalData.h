#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "player/IPlayerField.h"

struct ImagesConfiguration;

// A dauber style choice: the style number and its colour variant.
struct Dauber {
    static constexpr std::int32_t DEFAULT_STYLE_NUMBER = 0;

    std::int32_t Number = DEFAULT_STYLE_NUMBER;
    std::int32_t Color = 0;

    // "daub-<number>-<colour>".
    std::string GetSpriteName() const;
    std::int32_t GetHashCode() const;
    friend bool operator==(const Dauber&, const Dauber&) = default;
};
BINGO_JSON_RECORD(Dauber, Number, Color)

// What identifies the player to others and to the backend: names, avatars, frame, dauber, country,
// install source, privacy choices, the versions last reported and the devices the profile was used on.
// Texts that were never set are null and left out of the JSON form.
class PersonalData : public IPlayerField<PersonalData> {
public:
    static constexpr const char* DEFAULT_FRAME = "default.png";

    // Plain stores, no Changed.
    const std::vector<std::string>& Devices() const { return devices; }
    void SetDevices(std::vector<std::string> value) { devices = std::move(value); }
    std::int64_t TagConfigVersion() const { return tagConfigVersion; }
    void SetTagConfigVersion(std::int64_t value) { tagConfigVersion = value; }
    const std::optional<std::string>& TagConfigDescription() const { return tagConfigDescription; }
    void SetTagConfigDescription(std::optional<std::string> value) {
        tagConfigDescription = std::move(value);
    }
    const std::optional<std::string>& AndroidTagConfigDescription() const {
        return androidTagConfigDescription;
    }
    void SetAndroidTagConfigDescription(std::optional<std::string> value) {
        androidTagConfigDescription = std::move(value);
    }
    const std::optional<std::string>& IOSTagConfigDescription() const { return iosTagConfigDescription; }
    void SetIOSTagConfigDescription(std::optional<std::string> value) {
        iosTagConfigDescription = std::move(value);
    }
    const std::optional<std::string>& TagConfigUrl() const { return tagConfigUrl; }
    void SetTagConfigUrl(std::optional<std::string> value) { tagConfigUrl = std::move(value); }

    // Each write raises Changed only when the value differs.
    const std::optional<std::string>& IOSAppVersion() const { return iosAppVersion; }
    void SetIOSAppVersion(std::optional<std::string> value);
    const std::optional<std::string>& AndroidAppVersion() const { return androidAppVersion; }
    void SetAndroidAppVersion(std::optional<std::string> value);
    bool DoNotSellMyPersonalInformation() const { return doNotSellMyPersonalInformation; }
    void SetDoNotSellMyPersonalInformation(bool value);
    const ::Dauber& Dauber() const { return dauber; }
    void SetDauber(const ::Dauber& value);
    // Reading it while no frame is set stores and returns "default.png".
    const std::string& Frame() const;
    void SetFrame(std::optional<std::string> value);
    const std::optional<std::string>& CountryCode() const { return countryCode; }
    void SetCountryCode(std::optional<std::string> value);
    const std::optional<std::string>& CurrentAvatar() const { return currentAvatar; }
    void SetCurrentAvatar(std::optional<std::string> value);
    const std::optional<std::string>& CurrentName() const { return currentName; }
    void SetCurrentName(std::optional<std::string> value);
    const std::optional<std::string>& GuestAvatar() const { return guestAvatar; }
    void SetGuestAvatar(std::optional<std::string> value);
    const std::optional<std::string>& GuestName() const { return guestName; }
    void SetGuestName(std::optional<std::string> value);
    bool IsPublic() const { return isPublic; }
    void SetIsPublic(bool value);
    const std::optional<std::string>& InstallSource() const { return installSource; }
    void SetInstallSource(std::optional<std::string> value);

    // Fills the avatar and the name of a player who has none; raises Changed once when it filled any.
    void GenerateFields(const ImagesConfiguration& configuration);
    // Always raises Changed.
    void SetName(const std::string& newName, bool setGuestName);
    // Records the tag configuration in use; raises Changed once when anything changed.
    void SetTagConfig(const std::string& tagConfigDescription, const std::string& tagConfigFileName);
    // Appends an id not listed yet and raises Changed; a known id changes nothing.
    void AddDevice(const std::string& deviceId);

    void SetValues(const PersonalData& source) override;

private:
    std::vector<std::string> devices;
    std::int64_t tagConfigVersion = 0;
    std::optional<std::string> tagConfigDescription;
    std::optional<std::string> androidTagConfigDescription;
    std::optional<std::string> iosTagConfigDescription;
    std::optional<std::string> tagConfigUrl;
    std::optional<std::string> countryCode;
    std::optional<std::string> currentAvatar;
    std::optional<std::string> guestAvatar;
    bool isPublic = true;
    std::optional<std::string> guestName;
    std::optional<std::string> currentName;
    mutable std::optional<std::string> frame;
    ::Dauber dauber;
    std::optional<std::string> iosAppVersion;
    std::optional<std::string> androidAppVersion;
    std::optional<std::string> installSource;
    bool doNotSellMyPersonalInformation = false;
};

void to_json(Json& json, const PersonalData& personalData);
void from_json(const Json& json, PersonalData& personalData);
