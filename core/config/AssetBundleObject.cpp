/*
 * Adds the server prefix to a bundle's address at most once, and reads and writes Url and Crc as
 * JSON; the bare name and the prefix mark are not written.
 */
#include "core/config/AssetBundleObject.h"

void AssetBundleObject::SetServer(const std::string& server) {
    if (Url.empty() || isServerSet) return;
    fileName = Url;
    isServerSet = true;
    Url = server + Url;
}

void to_json(Json& json, const AssetBundleObject& bundle) {
    json = Json::object();
    JsonIO::WriteMember(json, "Url", bundle.Url);
    JsonIO::WriteMember(json, "Crc", bundle.Crc);
}

void from_json(const Json& json, AssetBundleObject& bundle) {
    if (!JsonIO::BeginRecord(json, "AssetBundleObject")) return;
    JsonIO::ReadMember(json, "Url", bundle.Url);
    JsonIO::ReadMember(json, "Crc", bundle.Crc);
}
