/*
 * Holds the player's identity values and reports changes to them through the inherited Changed
 * event. Setters that announce go through Store, which compares before writing, so an equal value
 * causes no event. Operations that touch several fields write them directly and raise Changed once
 * at the end. The JSON reader goes through the public setters and therefore raises the event for
 * each announcing property that differs, while the writer reads through the getters. An unset
 * frame is filled in by its getter, which affects both reading and writing the JSON form.
 */
#include "player/PersonalData.h"

#include <algorithm>

#include "core/config/ImagesConfiguration.h"
#include "core/MathUtility.h"
#include "engine/runtime/Format.h"

namespace {

// Null and empty text both count as not set here. Store does not share this view: there, going
// from null to an empty string is a difference and raises Changed.
bool IsEmpty(const std::optional<std::string>& text) {
    return !text || text->empty();
}

// Stores the value and tells whether it differed.
template <class T>
bool Store(T& field, T value) {
    // The comparison has to come before the move. Callers raise Changed on a true result, so a
    // repeated value costs neither an event nor the save attached to it.
    if (field == value) return false;
    field = std::move(value);
    return true;
}

}  // namespace

std::string Dauber::GetSpriteName() const {
    // Number 3 with Color 2 gives "daub-3-2".
    return engine::Format("daub-{0}-{1}", Number, Color);
}

std::int32_t Dauber::GetHashCode() const {
    // The product is taken in unsigned arithmetic, where overflow wraps instead of being
    // undefined. Number 2 and Color 5 give 794 ^ 5 = 799.
    return Color ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(Number) * 397u);
}

void PersonalData::SetIOSAppVersion(std::optional<std::string> value) {
    if (Store(iosAppVersion, std::move(value))) OnChanged();
}

void PersonalData::SetAndroidAppVersion(std::optional<std::string> value) {
    if (Store(androidAppVersion, std::move(value))) OnChanged();
}

void PersonalData::SetDoNotSellMyPersonalInformation(bool value) {
    if (Store(doNotSellMyPersonalInformation, value)) OnChanged();
}

void PersonalData::SetDauber(const ::Dauber& value) {
    if (Store(dauber, value)) OnChanged();
}

const std::string& PersonalData::Frame() const {
    // The default is written from a const method, which is why the field is mutable. No Changed is
    // raised for it, so a plain read does not trigger a save.
    if (IsEmpty(frame)) frame = DEFAULT_FRAME;
    return *frame;
}

void PersonalData::SetFrame(std::optional<std::string> value) {
    // Null or empty text is stored as given; the next call of Frame() replaces it with the
    // default.
    if (Store(frame, std::move(value))) OnChanged();
}

void PersonalData::SetCountryCode(std::optional<std::string> value) {
    if (Store(countryCode, std::move(value))) OnChanged();
}

void PersonalData::SetCurrentAvatar(std::optional<std::string> value) {
    if (Store(currentAvatar, std::move(value))) OnChanged();
}

void PersonalData::SetCurrentName(std::optional<std::string> value) {
    if (Store(currentName, std::move(value))) OnChanged();
}

void PersonalData::SetGuestAvatar(std::optional<std::string> value) {
    if (Store(guestAvatar, std::move(value))) OnChanged();
}

void PersonalData::SetGuestName(std::optional<std::string> value) {
    if (Store(guestName, std::move(value))) OnChanged();
}

void PersonalData::SetIsPublic(bool value) {
    if (Store(isPublic, value)) OnChanged();
}

void PersonalData::SetInstallSource(std::optional<std::string> value) {
    if (Store(installSource, std::move(value))) OnChanged();
}

// Fills what is missing in two independent steps, so a player with an avatar but no name keeps the
// avatar. The generated value goes to the guest field as well as the current one, replacing an
// earlier guest value, so that the guest identity can be restored later.
void PersonalData::GenerateFields(const ImagesConfiguration& configuration) {
    bool filled = false;
    if (IsEmpty(currentAvatar)) {
        guestAvatar = configuration.GetDefaultImage();
        currentAvatar = guestAvatar;
        filled = true;
    }
    if (IsEmpty(currentName)) {
        guestName = "Guest_" + std::to_string(MathUtility::GetRandom(200, 999999));
        currentName = guestName;
        filled = true;
    }
    // One event covers both steps; a complete profile raises none.
    if (filled) OnChanged();
}

// Writes the fields directly instead of using the setters, so that two changed names give one
// event. With setGuestName false the guest name stays as it was, and
// Player::SetConnectedToFacebook(false) can go back to it.
void PersonalData::SetName(const std::string& newName, bool setGuestName) {
    currentName = newName;
    if (setGuestName) guestName = newName;
    OnChanged();
}

// Compares each stored text with the new one and gathers the result in a flag. A null field
// differs from any string, even an empty one, so the first call on a fresh record counts as a
// change.
void PersonalData::SetTagConfig(const std::string& description, const std::string& fileName) {
    bool changed = false;
    if (tagConfigDescription != description) {
        tagConfigDescription = description;
        changed = true;
    }
    // An empty description does not overwrite the Android one. With "A" stored and "" passed,
    // tagConfigDescription becomes empty, the Android text stays "A", and the address is compared
    // in the other branch.
    if (androidTagConfigDescription != description && !description.empty()) {
        androidTagConfigDescription = description;
        changed = true;
        // The flag is already set here, so the address needs no flag of its own.
        if (tagConfigUrl != fileName) tagConfigUrl = fileName;
    } else if (tagConfigUrl != fileName) {
        tagConfigUrl = fileName;
        changed = true;
    }
    if (changed) OnChanged();
}

void PersonalData::AddDevice(const std::string& deviceId) {
    if (std::find(devices.begin(), devices.end(), deviceId) != devices.end()) return;
    devices.push_back(deviceId);
    OnChanged();
}

// Copies field by field and leaves the Changed event alone, so this record's handlers stay
// attached. The event is raised once, even when the source holds equal values.
void PersonalData::SetValues(const PersonalData& source) {
    devices = source.devices;
    tagConfigVersion = source.tagConfigVersion;
    tagConfigDescription = source.tagConfigDescription;
    androidTagConfigDescription = source.androidTagConfigDescription;
    iosTagConfigDescription = source.iosTagConfigDescription;
    tagConfigUrl = source.tagConfigUrl;
    countryCode = source.countryCode;
    currentAvatar = source.currentAvatar;
    guestAvatar = source.guestAvatar;
    isPublic = source.isPublic;
    guestName = source.guestName;
    currentName = source.currentName;
    frame = source.frame;
    dauber = source.dauber;
    iosAppVersion = source.iosAppVersion;
    androidAppVersion = source.androidAppVersion;
    installSource = source.installSource;
    doNotSellMyPersonalInformation = source.doNotSellMyPersonalInformation;
    OnChanged();
}

void to_json(Json& json, const PersonalData& data) {
    json = Json::object();
    JsonIO::WriteMember(json, "Devices", data.Devices());
    JsonIO::WriteMember(json, "IOSAppVersion", data.IOSAppVersion());
    JsonIO::WriteMember(json, "AndroidAppVersion", data.AndroidAppVersion());
    JsonIO::WriteMember(json, "TagConfigVersion", data.TagConfigVersion());
    JsonIO::WriteMember(json, "TagConfigDescription", data.TagConfigDescription());
    JsonIO::WriteMember(json, "AndroidTagConfigDescription", data.AndroidTagConfigDescription());
    JsonIO::WriteMember(json, "IOSTagConfigDescription", data.IOSTagConfigDescription());
    JsonIO::WriteMember(json, "TagConfigUrl", data.TagConfigUrl());
    JsonIO::WriteMember(json, "DoNotSellMyPersonalInformation", data.DoNotSellMyPersonalInformation());
    JsonIO::WriteMember(json, "Dauber", data.Dauber());
    // Frame() stores the default in the record when none is set, so the JSON form carries a frame
    // name even for a player who did not choose one.
    JsonIO::WriteMember(json, "Frame", data.Frame());
    JsonIO::WriteMember(json, "CountryCode", data.CountryCode());
    JsonIO::WriteMember(json, "CurrentAvatar", data.CurrentAvatar());
    JsonIO::WriteMember(json, "CurrentName", data.CurrentName());
    JsonIO::WriteMember(json, "GuestAvatar", data.GuestAvatar());
    JsonIO::WriteMember(json, "GuestName", data.GuestName());
    JsonIO::WriteMember(json, "IsPublic", data.IsPublic());
    JsonIO::WriteMember(json, "InstallSource", data.InstallSource());
}

namespace {

// The caller passes the starting value, which is the record's current one for all properties but
// Frame. ReadMember may replace it, and the setter then gets the result. If it equals the current
// value, a comparing setter raises nothing.
template <class T, class Setter>
void ReadProperty(const Json& json, std::string_view name, T value, Setter set) {
    JsonIO::ReadMember(json, name, value);
    set(std::move(value));
}

}  // namespace

// When BeginRecord refuses the value, the record is left untouched. Otherwise each property is set
// in turn, and handlers already attached may run several times during one read, seeing a record
// that is only partly filled.
void from_json(const Json& json, PersonalData& data) {
    if (!JsonIO::BeginRecord(json, "PersonalData")) return;
    ReadProperty(json, "Devices", data.Devices(), [&](auto v) { data.SetDevices(std::move(v)); });
    ReadProperty(json, "IOSAppVersion", data.IOSAppVersion(),
                 [&](auto v) { data.SetIOSAppVersion(std::move(v)); });
    ReadProperty(json, "AndroidAppVersion", data.AndroidAppVersion(),
                 [&](auto v) { data.SetAndroidAppVersion(std::move(v)); });
    ReadProperty(json, "TagConfigVersion", data.TagConfigVersion(),
                 [&](auto v) { data.SetTagConfigVersion(v); });
    ReadProperty(json, "TagConfigDescription", data.TagConfigDescription(),
                 [&](auto v) { data.SetTagConfigDescription(std::move(v)); });
    ReadProperty(json, "AndroidTagConfigDescription", data.AndroidTagConfigDescription(),
                 [&](auto v) { data.SetAndroidTagConfigDescription(std::move(v)); });
    ReadProperty(json, "IOSTagConfigDescription", data.IOSTagConfigDescription(),
                 [&](auto v) { data.SetIOSTagConfigDescription(std::move(v)); });
    ReadProperty(json, "TagConfigUrl", data.TagConfigUrl(),
                 [&](auto v) { data.SetTagConfigUrl(std::move(v)); });
    ReadProperty(json, "DoNotSellMyPersonalInformation", data.DoNotSellMyPersonalInformation(),
                 [&](auto v) { data.SetDoNotSellMyPersonalInformation(v); });
    ReadProperty(json, "Dauber", data.Dauber(), [&](auto v) { data.SetDauber(v); });
    // Starts from null instead of data.Frame(), because that getter would store the default as a
    // side effect. A result of null leaves the frame as it is.
    ReadProperty(json, "Frame", std::optional<std::string>(), [&](auto v) {
        if (v) data.SetFrame(std::move(v));
    });
    ReadProperty(json, "CountryCode", data.CountryCode(), [&](auto v) { data.SetCountryCode(std::move(v)); });
    ReadProperty(json, "CurrentAvatar", data.CurrentAvatar(),
                 [&](auto v) { data.SetCurrentAvatar(std::move(v)); });
    ReadProperty(json, "CurrentName", data.CurrentName(), [&](auto v) { data.SetCurrentName(std::move(v)); });
    ReadProperty(json, "GuestAvatar", data.GuestAvatar(), [&](auto v) { data.SetGuestAvatar(std::move(v)); });
    ReadProperty(json, "GuestName", data.GuestName(), [&](auto v) { data.SetGuestName(std::move(v)); });
    ReadProperty(json, "IsPublic", data.IsPublic(), [&](auto v) { data.SetIsPublic(v); });
    ReadProperty(json, "InstallSource", data.InstallSource(),
                 [&](auto v) { data.SetInstallSource(std::move(v)); });
    // The names here match the ones read above and those written by to_json; a new property has to
    // be entered in all three places.
    JsonIO::CheckMembers(
        json, "PersonalData",
        {"Devices", "IOSAppVersion", "AndroidAppVersion", "TagConfigVersion", "TagConfigDescription",
         "AndroidTagConfigDescription", "IOSTagConfigDescription", "TagConfigUrl",
         "DoNotSellMyPersonalInformation", "Dauber", "Frame", "CountryCode", "CurrentAvatar", "CurrentName",
         "GuestAvatar", "GuestName", "IsPublic", "InstallSource"});
}
