/*
 * Keeps the record of cached files and the order in which they may be evicted, and converts it to
 * and from JSON. The map holds an entry per file, while the vector lists names from least to most
 * recently used. Adding, using or changing a file updates both, so that required files stay out of
 * the eviction order. Nothing here touches the bundle files or saves by itself: the owner calls
 * Save after a change.
 */
#include "content/AssetBundlesStatistic.h"

#include <algorithm>
#include <stdexcept>

#include "engine/storage/FileSystem.h"

namespace {

Json EntryJson(const AssetBundlesStatistic::FileInformation& info) {
    Json entry = Json::object();
    entry["FileName"] = info.FileName;
    entry["Required"] = info.Required;
    entry["SizeInMegabytes"] = JsonIO::FloatForJson(info.SizeInMegabytes);
    return entry;
}

}  // namespace

// The pointer refers into the map: it stays valid while other entries come and go, but not after
// its own entry is removed. Null means no such file.
const AssetBundlesStatistic::FileInformation* AssetBundlesStatistic::Find(const std::string& fileName) const {
    auto it = filesDictionary.find(fileName);
    return it == filesDictionary.end() ? nullptr : &it->second;
}

void AssetBundlesStatistic::LoadFromFile(const std::filesystem::path& path) {
    // Returns without clearing, so what the object already holds is kept; a caller that wants an
    // empty start calls Clear first.
    if (!engine::FileSystem::FileExists(path)) return;
    auto text = engine::FileSystem::ReadAllText(path);
    if (!text) throw std::runtime_error("the file cannot be read");
    Json root = JsonIO::Parse(*text);
    if (!root.is_object()) throw JsonException("the record is not a JSON object");
    const Json* files = JsonIO::FindMember(root, "FilesDictionary");
    const Json* order = JsonIO::FindMember(root, "OrderToRemove");
    if (!files || !files->is_object()) throw JsonException("the record has no FilesDictionary");
    if (!order || !order->is_array()) throw JsonException("the record has no OrderToRemove");

    // Everything is read into locals and moved into the members only at the end. A record that
    // throws halfway therefore leaves the present contents unchanged.
    std::map<std::string, FileInformation> readFiles;
    for (auto it = files->begin(); it != files->end(); ++it) {
        FileInformation info;
        const Json& value = it.value();
        if (!value.is_object()) throw JsonException("an entry is not an object", "FilesDictionary." + it.key());
        if (const Json* name = JsonIO::FindMember(value, "FileName")) JsonIO::Read(*name, info.FileName);
        if (const Json* required = JsonIO::FindMember(value, "Required")) JsonIO::Read(*required, info.Required);
        if (const Json* size = JsonIO::FindMember(value, "SizeInMegabytes")) JsonIO::Read(*size, info.SizeInMegabytes);
        // The map key stands in for a missing or empty name.
        if (info.FileName.empty()) info.FileName = it.key();
        readFiles[it.key()] = info;
    }
    std::vector<std::string> readOrder;
    JsonIO::Read(*order, readOrder);
    filesDictionary = std::move(readFiles);
    orderToRemove = std::move(readOrder);
    Sum();
}

std::string AssetBundlesStatistic::ToJson() const {
    Json root = Json::object();
    Json files = Json::object();
    for (const auto& [name, info] : filesDictionary) files[name] = EntryJson(info);
    root["FilesDictionary"] = std::move(files);
    root["OrderToRemove"] = orderToRemove;
    return JsonIO::Dump(root, Formatting::None);
}

bool AssetBundlesStatistic::Save(const std::filesystem::path& path) const {
    return engine::FileSystem::WriteAllText(path, ToJson());
}

void AssetBundlesStatistic::AddFile(const std::string& fileName, float size, bool required) {
    filesDictionary[fileName] = FileInformation{fileName, required, size};
    // The old position is erased before the name is appended, so it appears once: with order [a,
    // b], adding a again gives [b, a]. A required file is only erased.
    std::erase(orderToRemove, fileName);
    if (!required) orderToRemove.push_back(fileName);
    Sum();
}

// The name is used again after the entry is gone, so pass a string of your own and not a reference
// to the map's key. An unknown name is harmless.
void AssetBundlesStatistic::RemoveFile(const std::string& fileName) {
    auto it = filesDictionary.find(fileName);
    if (it != filesDictionary.end()) filesDictionary.erase(it);
    std::erase(orderToRemove, fileName);
    Sum();
}

bool AssetBundlesStatistic::MarkFileAsUsed(const std::string& fileName) {
    auto place = std::find(orderToRemove.begin(), orderToRemove.end(), fileName);
    // The end test must come first, since place + 1 is valid only for a found name. With [a, b,
    // c], using a gives [b, c, a], while using c returns false and spares the caller a save.
    if (place == orderToRemove.end() || place + 1 == orderToRemove.end()) return false;
    orderToRemove.erase(place);
    orderToRemove.push_back(fileName);
    return true;
}

bool AssetBundlesStatistic::SetRequired(const std::string& fileName, bool required) {
    auto it = filesDictionary.find(fileName);
    // An unknown name also returns false. The total is not summed again, because the flag has no
    // effect on sizes.
    if (it == filesDictionary.end() || it->second.Required == required) return false;
    it->second.Required = required;
    if (required)
        std::erase(orderToRemove, fileName);
    else
        orderToRemove.push_back(fileName);
    return true;
}

void AssetBundlesStatistic::MakeFirstToRemove(const std::string& fileName) {
    orderToRemove.insert(orderToRemove.begin(), fileName);
    auto it = filesDictionary.find(fileName);
    if (it != filesDictionary.end()) it->second.Required = false;
}

void AssetBundlesStatistic::Clear() {
    filesDictionary.clear();
    orderToRemove.clear();
    statisticalSize = 0;
}

// Adds up all sizes afresh instead of adjusting the old total, so rounding errors of repeated
// float additions and subtractions do not build up.
void AssetBundlesStatistic::Sum() {
    statisticalSize = 0;
    for (const auto& [name, info] : filesDictionary) statisticalSize += info.SizeInMegabytes;
}
