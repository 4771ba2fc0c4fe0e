#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AsyncOperation.h"

namespace engine {

struct Texture2D;
class UIAtlas;
class Template;

// A text file of a bundle (configuration, localisation).
struct TextAsset {
    std::string name;
    std::string text;
};

enum class AssetKind { Template, Texture, Atlas, Text };
const char* AssetKindName(AssetKind kind);

template <class T>
struct AssetKindOf;
template <>
struct AssetKindOf<Template> {
    static constexpr AssetKind value = AssetKind::Template;
};
template <>
struct AssetKindOf<Texture2D> {
    static constexpr AssetKind value = AssetKind::Texture;
};
template <>
struct AssetKindOf<UIAtlas> {
    static constexpr AssetKind value = AssetKind::Atlas;
};
template <>
struct AssetKindOf<TextAsset> {
    static constexpr AssetKind value = AssetKind::Text;
};

// An asset taken from a bundle: its kind and the object, or nothing.
struct LoadedAsset {
    AssetKind kind = AssetKind::Template;
    std::shared_ptr<const void> object;

    explicit operator bool() const { return static_cast<bool>(object); }
    // The object when it is of kind T, else null.
    template <class T>
    std::shared_ptr<const T> As() const {
        if (!object || kind != AssetKindOf<T>::value) return nullptr;
        return std::static_pointer_cast<const T>(object);
    }
};

class AssetBundle;
using AssetBundlePtr = std::shared_ptr<AssetBundle>;

// Opening a bundle off the main thread; completes on the main loop with the bundle or an error.
class AssetBundleCreateRequest : public AsyncOperation {
public:
    const AssetBundlePtr& assetBundle() const { return assetBundle_; }

private:
    friend class AssetBundle;
    AssetBundlePtr assetBundle_;
};

// Loading an asset off the main thread; completes on the main loop.
class AssetBundleRequest : public AsyncOperation {
public:
    const LoadedAsset& asset() const { return asset_; }

private:
    friend class AssetBundle;
    LoadedAsset asset_;
};

// The game's content bundle: a zip archive holding a manifest ("manifest.json") and the files it
// names. The manifest:
//   { "format": 1, "name": "rooms/meadowfair/portal",
//     "assets": [ { "name": "Portal", "kind": "Template", "entry": "Portal.template.json" } ],
//     "scenes": [ { "name": "MeadowFair", "entry": "MeadowFair.scene.json" } ] }
// Kinds: "Template" (a template; its asset references name the bundle's assets first), "Texture"
// (PNG or JPEG), "Atlas" (an atlas description whose "texture" names a texture of the bundle) and
// "Text". A scene entry is a template built at the root of a scene of that name: while the bundle is
// loaded, the scene can be loaded by name.
//
// Opening checks, before anything is unpacked: the checksum (CRC-32 of the whole file; 0 means
// unchecked), that the archive is whole, that no entry name leaves the archive ("../", absolute,
// drive or backslash paths), that the unpacked sizes stay within the limits, and that the manifest
// is sound. Two bundles of one name cannot be loaded at once. A loaded bundle stays loaded until
// Unload (or until its world goes), like the engine's own bundles. Main thread, except Crc32.
class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
public:
    using Bytes = std::vector<std::uint8_t>;

    static constexpr const char* ManifestEntry = "manifest.json";
    static constexpr int Format = 1;
    static constexpr std::uint64_t MaxEntryBytes = 64u * 1024u * 1024u;
    static constexpr std::uint64_t MaxTotalBytes = 256u * 1024u * 1024u;
    static constexpr std::size_t MaxEntries = 10000;

    // Null when the bundle cannot be opened; the reason goes to error and to the log.
    static AssetBundlePtr LoadFromMemory(Bytes bytes, std::uint32_t crc = 0, std::string* error = nullptr);
    static AssetBundlePtr LoadFromFile(const std::filesystem::path& path, std::uint32_t crc = 0,
                                       std::string* error = nullptr);
    // The work is done on a worker thread; the request fails with the reason.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(Bytes bytes, std::uint32_t crc = 0);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::filesystem::path path,
                                                                       std::uint32_t crc = 0);

    // Checks, on a worker thread, that the bytes would open as a bundle (checksum, archive, entries,
    // manifest) without loading them; the operation fails with the reason.
    static std::shared_ptr<AsyncOperation> VerifyAsync(Bytes bytes, std::uint32_t crc = 0);

    // The bundles loaded in the current world.
    static std::vector<AssetBundlePtr> GetAllLoadedAssetBundles();
    static void UnloadAllAssetBundles(bool unloadAllLoadedObjects);

    static std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);
    static std::uint32_t Crc32(const Bytes& bytes) { return Crc32(bytes.data(), bytes.size()); }

    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    const std::string& name() const;
    bool IsLoaded() const { return loaded_; }
    std::vector<std::string> GetAllAssetNames() const;
    // The names of the scenes it brings.
    std::vector<std::string> GetAllScenePaths() const;
    bool Contains(std::string_view assetName) const;

    // The asset of that name and kind; nothing for a name the bundle does not hold, for another kind,
    // or once unloaded. A broken asset is logged. The same asset comes back on later calls.
    LoadedAsset LoadAsset(std::string_view assetName, AssetKind kind);
    template <class T>
    std::shared_ptr<const T> LoadAsset(std::string_view assetName) {
        return LoadAsset(assetName, AssetKindOf<T>::value).template As<T>();
    }
    // Unpacks on a worker thread; the request completes with nothing where LoadAsset would give nothing.
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view assetName, AssetKind kind);

    // Closes the bundle: its scenes can no longer be loaded and nothing more can be taken from it.
    // With unloadAllLoadedObjects the assets taken from it are emptied too (pictures on screen vanish).
    void Unload(bool unloadAllLoadedObjects);

    struct Content;

private:
    explicit AssetBundle(std::shared_ptr<Content> content);
    static AssetBundlePtr Register(std::shared_ptr<Content> content, std::string& error);

    std::shared_ptr<Content> content_;
    bool loaded_ = true;
    std::uint64_t worldSerial_ = 0;
    std::uint64_t sceneOwner_ = 0;
};

}  // namespace engine
