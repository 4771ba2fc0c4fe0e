/*
 * Opens zip archives with a JSON manifest as named sets of assets and keeps them registered per
 * world until they are unloaded. Content::Open checks the archive and needs no world, so it may
 * run on a worker; Register then claims the bundle's name and scenes in the current world and
 * belongs on the main loop. Assets are unpacked on first use: Get looks in the cache, Read unpacks
 * and Make decodes, with a mutex in Content guarding what threads share. Unload takes the bundle
 * out of its world and closes the Content, which gives out nothing from then on.
 */
#include "engine/bundle/AssetBundle.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <typeinfo>
#include <utility>

#include "engine/Debug.h"
#include "engine/World.h"
#include "engine/WorldService.h"
#include "engine/archive/ZipArchive.h"
#include "engine/storage/FileSystem.h"
#include "engine/template/AssetSource.h"
#include "engine/template/Template.h"
#include "engine/ui/ImageCodec.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UISprite.h"

namespace engine {

const char* AssetKindName(AssetKind kind) {
    switch (kind) {
        case AssetKind::Template:
            return "Template";
        case AssetKind::Texture:
            return "Texture";
        case AssetKind::Atlas:
            return "Atlas";
        case AssetKind::Text:
            return "Text";
    }
    return "Unknown";
}

namespace {

// The manifest uses exactly the words of AssetKindName, upper and lower case included. A new kind
// has to be added to this list as well as to the switch above, or manifests cannot name it.
std::optional<AssetKind> KindByName(const std::string& name) {
    for (AssetKind kind : {AssetKind::Template, AssetKind::Texture, AssetKind::Atlas, AssetKind::Text})
        if (name == AssetKindName(kind)) return kind;
    return std::nullopt;
}

// An entry name that stays inside the archive: relative, "/"-separated, every segment a plain name.
bool IsSafeEntryName(std::string_view name) {
    if (name.empty() || name.size() > 1024 || name.front() == '/') return false;
    if (name.back() == '/') name.remove_suffix(1);  // a folder entry
    std::size_t start = 0;
    // The <= lets an empty last segment be tested too: "a//" loses one slash and is checked as "a"
    // and "". For "ui/icons" the segments are "ui" and "icons", after which start is 9, past the
    // size of 8, and the loop ends.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (!FileSystem::IsSinglePathSegment(name.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// The function-local static is built once even when several workers get here together, which C++
// guarantees for such initialisation.
const std::array<std::uint32_t, 256>& CrcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // The bitwise form of the reflected CRC-32 polynomial. For 0x80 seven shifts bring the
            // bit down to 1 and the eighth step yields 0xEDB88320, which is table entry 128.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

}  // namespace

// The usual CRC-32 of zip and zlib, with all bits set at the start and inverted at the end; the
// text "123456789" gives 0xCBF43926. No data gives 0, a value that Open takes to mean that no
// check is wanted.
std::uint32_t AssetBundle::Crc32(const std::uint8_t* data, std::size_t size) {
    const auto& table = CrcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// What a bundle holds: the archive and the assets taken from it so far. Shared with the templates
// read from it (their asset references resolve here) and with worker threads unpacking assets.
struct AssetBundle::Content : public AssetSource, public std::enable_shared_from_this<Content> {
    // Where an asset lies in the archive and the one kind it may be loaded as.
    struct Entry {
        AssetKind kind;
        std::size_t index;
    };

    std::string name;
    // Filled by Open, and by Register for the scenes, then left unchanged. Get searches it without
    // the mutex, so nothing may be added once assets are being loaded.
    std::map<std::string, Entry, std::less<>> assets;
    // The manifest's assets in its own order. The scene entries that Register adds to the map stay
    // out of it, which keeps them out of GetAllAssetNames and Contains.
    std::vector<std::string> assetOrder;
    std::vector<std::pair<std::string, std::size_t>> scenes;

    // Guards archive, loaded, textures and closed. It is not recursive, so Read, Make and Get have
    // to be called without holding it.
    mutable std::mutex mutex;
    std::optional<ZipArchive> archive;
    // Holds strong references, so repeated loads share one object until Close clears the map.
    mutable std::map<std::pair<std::string, AssetKind>, std::shared_ptr<const void>> loaded;
    // The pictures handed out, so closing with their objects can empty them.
    mutable std::vector<std::weak_ptr<Texture2D>> textures;
    // Set by Close and never reset.
    bool closed = false;

    // Opens and checks everything but the assets themselves. Any thread.
    static std::shared_ptr<Content> Open(Bytes bytes, std::uint32_t crc, std::string& error);

    std::shared_ptr<const void> FindAsset(const std::type_info& kind, std::string_view assetName) const override;
    std::shared_ptr<const void> Get(std::string_view assetName, AssetKind kind) const;
    std::optional<Bytes> Read(std::size_t index, std::string& error) const;
    std::shared_ptr<const void> Make(const std::string& assetName, AssetKind kind, const Bytes& bytes) const;
    void Close(bool emptyObjects);
};

// Returns null with error filled in when any check fails. The manifest is the only entry unpacked
// here; the assets are checked by name and declared size, and their contents are first read when
// they are asked for.
std::shared_ptr<AssetBundle::Content> AssetBundle::Content::Open(Bytes bytes, std::uint32_t crc,
                                                                std::string& error) {
    // A crc of 0 skips the check. It has to come before FromBytes, which takes the bytes away.
    if (crc != 0) {
        std::uint32_t actual = Crc32(bytes);
        if (actual != crc) {
            error = "CRC Mismatch. Provided " + std::to_string(crc) + ", calculated " + std::to_string(actual);
            return nullptr;
        }
    }
    auto content = std::make_shared<Content>();
    try {
        ZipArchive archive = ZipArchive::FromBytes(std::move(bytes));
        std::size_t count = archive.EntryCount();
        if (count > MaxEntries) {
            error = "The bundle has " + std::to_string(count) + " entries, more than " + std::to_string(MaxEntries);
            return nullptr;
        }
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::string entry = archive.EntryName(i);
            if (!IsSafeEntryName(entry)) {
                error = "The bundle has an entry outside the archive: " + entry;
                return nullptr;
            }
            // This is the size the archive declares; Read passes the same limit again for the
            // bytes that really come out.
            std::uint64_t size = archive.EntrySize(i);
            if (size > MaxEntryBytes) {
                error = "The bundle's entry " + entry + " unpacks to more than " + std::to_string(MaxEntryBytes) +
                        " bytes";
                return nullptr;
            }
            // Each size was limited just above and the loop stops at the first excess, so the sum
            // stays too small to wrap around.
            total += size;
            if (total > MaxTotalBytes) {
                error = "The bundle unpacks to more than " + std::to_string(MaxTotalBytes) + " bytes";
                return nullptr;
            }
        }
        auto manifestIndex = archive.FindEntry(ManifestEntry);
        if (!manifestIndex) {
            error = "The bundle has no manifest";
            return nullptr;
        }
        // The manifest has a limit of its own, 1024 * 1024 = 1048576 bytes, and is parsed with
        // exceptions off, so bad JSON comes back as a discarded value.
        Bytes manifestBytes = archive.ReadEntry(*manifestIndex, 1024 * 1024);
        auto manifest = nlohmann::json::parse(manifestBytes.begin(), manifestBytes.end(), nullptr, false);
        if (manifest.is_discarded() || !manifest.is_object()) {
            error = "The bundle's manifest is not a JSON object";
            return nullptr;
        }
        // The type of a value is tested before it is read, here and below: a wrong type would make
        // the JSON library throw, and the handler at the end catches only ZipException.
        if (!manifest.contains("format") || !manifest["format"].is_number_integer() ||
            manifest["format"].get<int>() != Format) {
            error = "The bundle's manifest is not of format " + std::to_string(Format);
            return nullptr;
        }
        if (!manifest.contains("name") || !manifest["name"].is_string() ||
            manifest["name"].get<std::string>().empty()) {
            error = "The bundle's manifest has no name";
            return nullptr;
        }
        content->name = manifest["name"].get<std::string>();
        // Finds the archive index for a manifest item, or returns nullopt with error already set,
        // so the callers just return. It refers to the local archive and can be used only until
        // that is moved into content.
        auto entryOf = [&](const nlohmann::json& item, const char* what) -> std::optional<std::size_t> {
            if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
                item["name"].get<std::string>().empty() || !item.contains("entry") || !item["entry"].is_string()) {
                error = std::string("The bundle's manifest has a ") + what + " without a name or an entry";
                return std::nullopt;
            }
            auto index = archive.FindEntry(item["entry"].get<std::string>());
            if (!index) error = "The bundle's manifest names the missing entry " + item["entry"].get<std::string>();
            return index;
        };
        if (manifest.contains("assets")) {
            if (!manifest["assets"].is_array()) {
                error = "The bundle's manifest lists its assets in something other than an array";
                return nullptr;
            }
            for (const auto& item : manifest["assets"]) {
                auto index = entryOf(item, "asset");
                if (!index) return nullptr;
                // A missing kind, one that is not a string and an unknown word all end up as
                // nullopt and are refused together.
                auto kind = item.contains("kind") && item["kind"].is_string()
                                ? KindByName(item["kind"].get<std::string>())
                                : std::nullopt;
                if (!kind) {
                    error = "The bundle's asset " + item["name"].get<std::string>() + " has an unknown kind";
                    return nullptr;
                }
                std::string assetName = item["name"].get<std::string>();
                // emplace leaves an existing name alone and reports false, which exposes the
                // duplicate. Two different names may still point to the same archive entry.
                if (!content->assets.emplace(assetName, Entry{*kind, *index}).second) {
                    error = "The bundle names the asset " + assetName + " twice";
                    return nullptr;
                }
                content->assetOrder.push_back(assetName);
            }
        }
        if (manifest.contains("scenes")) {
            if (!manifest["scenes"].is_array()) {
                error = "The bundle's manifest lists its scenes in something other than an array";
                return nullptr;
            }
            for (const auto& item : manifest["scenes"]) {
                auto index = entryOf(item, "scene");
                if (!index) return nullptr;
                content->scenes.emplace_back(item["name"].get<std::string>(), *index);
            }
        }
        // Moved in last, once every check has passed. The indexes gathered above stay valid, since
        // the move hands over the same open archive.
        content->archive.emplace(std::move(archive));
    } catch (const ZipException& e) {
        error = e.what();
        return nullptr;
    }
    return content;
}

// Holds the mutex for the whole unpacking, because one archive may be used by only one thread at a
// time and Close must not drop it halfway. Loads on several threads therefore unpack in turn,
// while their decoding in Make can overlap.
std::optional<AssetBundle::Bytes> AssetBundle::Content::Read(std::size_t index, std::string& error) const {
    std::lock_guard lock(mutex);
    if (closed || !archive) {
        error = "The bundle is unloaded";
        return std::nullopt;
    }
    try {
        return archive->ReadEntry(index, MaxEntryBytes);
    } catch (const ZipException& e) {
        error = e.what();
        return std::nullopt;
    }
}

// Turns unpacked bytes into the object for the kind. It has to be called with the mutex free,
// since the texture case locks it and the atlas case goes back through Get.
std::shared_ptr<const void> AssetBundle::Content::Make(const std::string& assetName, AssetKind kind,
                                                       const Bytes& bytes) const {
    // A label for messages, bundle name first: asset "hero" of bundle "ui" is reported as
    // "ui/hero".
    std::string source = name + "/" + assetName;
    switch (kind) {
        case AssetKind::Template: {
            std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            // The template gets this content as its asset source, so its references are looked up
            // by FindAsset in the same bundle.
            return Template::Parse(text, source, shared_from_this());
        }
        case AssetKind::Texture: {
            std::string error;
            auto texture = ImageCodec::Decode(bytes, &error);
            if (!texture) {
                Debug::LogError("Texture '" + source + "' cannot be read: " + error);
                return nullptr;
            }
            texture->name = assetName;
            {
                std::lock_guard lock(mutex);
                // Only a weak reference is kept, so the list does not keep a picture alive that
                // everyone else has let go.
                textures.push_back(texture);
            }
            return texture;
        }
        case AssetKind::Atlas: {
            std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            auto parsed = UIAtlas::Parse(text, source);
            if (!parsed) return nullptr;
            auto atlas = std::make_shared<UIAtlas>(*parsed);
            // Going through Get means that atlases naming the same picture share one cached
            // texture. The cast is sound because Get returns an object only for the kind asked
            // for. The nesting ends here, as the texture case loads nothing further.
            auto texture = std::static_pointer_cast<const Texture2D>(Get(atlas->texturePath, AssetKind::Texture));
            if (!texture) {
                Debug::LogError("Atlas '" + source + "' names the texture '" + atlas->texturePath +
                                "', which the bundle does not hold");
                return nullptr;
            }
            atlas->texture = texture;
            // The size comes from the decoded picture and replaces whatever the parsed atlas held.
            atlas->textureWidth = texture->width;
            atlas->textureHeight = texture->height;
            return atlas;
        }
        case AssetKind::Text: {
            auto asset = std::make_shared<TextAsset>();
            asset->name = assetName;
            // The bytes are taken over as they are, with no check or conversion of their encoding.
            asset->text.assign(bytes.begin(), bytes.end());
            return asset;
        }
    }
    return nullptr;
}

// Returns null without a message for an unknown name, a wrong kind or a closed bundle; a failed
// read is logged. The mutex is taken for the cache lookup and again for the insert, but not across
// Read and Make, which need it themselves.
std::shared_ptr<const void> AssetBundle::Content::Get(std::string_view assetName, AssetKind kind) const {
    auto it = assets.find(assetName);
    if (it == assets.end() || it->second.kind != kind) return nullptr;
    std::pair<std::string, AssetKind> key{it->first, kind};
    {
        std::lock_guard lock(mutex);
        if (closed) return nullptr;
        if (auto found = loaded.find(key); found != loaded.end()) return found->second;
    }
    std::string error;
    auto bytes = Read(it->second.index, error);
    if (!bytes) {
        Debug::LogError("Asset '" + it->first + "' of the bundle '" + name + "' cannot be read: " + error);
        return nullptr;
    }
    auto made = Make(it->first, kind, *bytes);
    // A failure is not cached, so the next request tries again.
    if (!made) return nullptr;
    std::lock_guard lock(mutex);
    // The bundle may have been closed while the asset was being made; keeping it now would refill
    // a cache that Close has already emptied.
    if (closed) return nullptr;
    // Two threads may have made it at once: the first one kept wins.
    auto [slot, inserted] = loaded.emplace(key, made);
    return slot->second;
}

// Translates the C++ type a reference asks for into an asset kind. Any other type gets null, so a
// new kind needs a line here before templates can refer to it.
std::shared_ptr<const void> AssetBundle::Content::FindAsset(const std::type_info& kind,
                                                            std::string_view assetName) const {
    if (kind == typeid(Template)) return Get(assetName, AssetKind::Template);
    if (kind == typeid(Texture2D)) return Get(assetName, AssetKind::Texture);
    if (kind == typeid(UIAtlas)) return Get(assetName, AssetKind::Atlas);
    if (kind == typeid(TextAsset)) return Get(assetName, AssetKind::Text);
    return nullptr;
}

// Drops the cache and the archive. Objects still held elsewhere live on by their own references;
// with emptyObjects the pictures among them also lose their pixels.
void AssetBundle::Content::Close(bool emptyObjects) {
    std::vector<std::weak_ptr<Texture2D>> handedOut;
    {
        std::lock_guard lock(mutex);
        closed = true;
        loaded.clear();
        archive.reset();
        // The list is taken out under the lock, and the pictures are emptied after it is released.
        handedOut.swap(textures);
    }
    if (!emptyObjects) return;
    for (auto& weak : handedOut)
        if (auto texture = weak.lock()) {
            texture->pixels.clear();
            // clear alone keeps the vector's memory; shrink_to_fit asks for it to be given back.
            texture->pixels.shrink_to_fit();
            // Raising the version makes the emptied picture distinguishable from what was there
            // before.
            ++texture->version;
        }
}

// ----- the bundles of a world -----

namespace {

struct LoadedBundles {
    explicit LoadedBundles(World&) {}
    ~LoadedBundles() {
        // The world is going: its bundles go with it.
        auto all = std::move(byName);
        // Unload looks its bundle up in this map and erases it, which would disturb a loop over
        // the map itself. The loop runs over the moved copy, and Unload finds nothing left to
        // erase here.
        byName.clear();
        for (auto& [name, bundle] : all) bundle->Unload(false);
    }
    std::map<std::string, AssetBundlePtr, std::less<>> byName;
};

// Gives each registered bundle its own number, starting at 1, to mark its scenes with. The counter
// has no lock, so Register has to stay on one thread.
std::uint64_t NextSceneOwner() {
    static std::uint64_t next = 1;
    return next++;
}

}  // namespace

AssetBundle::AssetBundle(std::shared_ptr<Content> content) : content_(std::move(content)) {}

AssetBundle::~AssetBundle() = default;

// Puts an opened content into the current world, where a name can be loaded only once at a time.
// On a clash it sets error and returns null, and the content is released.
AssetBundlePtr AssetBundle::Register(std::shared_ptr<Content> content, std::string& error) {
    World& world = World::Current();
    auto& loaded = WorldService<LoadedBundles>::Get(world).byName;
    if (loaded.count(content->name)) {
        error = "The AssetBundle '" + content->name +
                "' can't be loaded because another AssetBundle with the same files is already loaded.";
        return nullptr;
    }
    AssetBundlePtr bundle(new AssetBundle(std::move(content)));
    // Remembered so that Unload can tell whether the world current at that time is still the one
    // it registered with.
    bundle->worldSerial_ = world.Serial();
    // The registry holds a strong reference: a bundle stays loaded even if the caller drops the
    // returned pointer, until Unload or the end of the world.
    loaded[bundle->content_->name] = bundle;
    std::uint64_t owner = NextSceneOwner();
    for (auto& [sceneName, index] : bundle->content_->scenes) {
        // The scene loader holds the content weakly, so a registered scene does not keep an
        // unloaded bundle's data alive.
        std::weak_ptr<Content> weak = bundle->content_;
        std::string scene = sceneName;
        // The prefix lets a scene and an asset share a name: scene "Level1" is stored as
        // "scene:Level1" beside an asset "Level1". Its template is read when the scene is loaded,
        // not now.
        std::string assetName = "scene:" + sceneName;
        bundle->content_->assets.emplace(assetName, Content::Entry{AssetKind::Template, index});
        world.RegisterContentScene(scene, owner, [weak, scene, assetName](World&) {
            auto content = weak.lock();
            auto made = content ? content->Get(assetName, AssetKind::Template) : nullptr;
            if (!made) {
                Debug::LogError("Scene '" + scene + "' cannot be read from its bundle");
                return;
            }
            Instantiate(std::static_pointer_cast<const Template>(made));
        });
    }
    bundle->sceneOwner_ = owner;
    return bundle;
}

namespace {
void Report(const std::string& what, const std::string& error, std::string* out) {
    Debug::LogError(what + ": " + error);
    if (out) *out = error;
}
}  // namespace

// Does everything on the calling thread. Open and Register write to the same reason, so whichever
// of them failed is the one reported.
AssetBundlePtr AssetBundle::LoadFromMemory(Bytes bytes, std::uint32_t crc, std::string* error) {
    std::string reason;
    auto content = Content::Open(std::move(bytes), crc, reason);
    AssetBundlePtr bundle = content ? Register(std::move(content), reason) : nullptr;
    if (!bundle) Report("Failed to read data for the AssetBundle", reason, error);
    return bundle;
}

AssetBundlePtr AssetBundle::LoadFromFile(const std::filesystem::path& path, std::uint32_t crc, std::string* error) {
    auto bytes = FileSystem::ReadAllBytes(path);
    if (!bytes) {
        Report("Unable to open archive file", path.string(), error);
        return nullptr;
    }
    std::string reason;
    auto content = Content::Open(std::move(*bytes), crc, reason);
    AssetBundlePtr bundle = content ? Register(std::move(content), reason) : nullptr;
    if (!bundle) Report("Failed to read data for the AssetBundle '" + path.string() + "'", reason, error);
    return bundle;
}

namespace {

// The opening threads still running; the process waits for them at exit, so none is cut off
// holding a bundle's bytes.
class OpeningThreads {
public:
    // Runs when the process destroys its static objects and blocks until the count is back to 0.
    ~OpeningThreads() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return running_ == 0; });
    }
    void Started() {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    void Ended() {
        std::lock_guard lock(mutex_);
        // Notifying under the lock keeps the waiting destructor from going on and destroying idle_
        // while this call still uses it.
        if (--running_ == 0) idle_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int running_ = 0;
};
OpeningThreads& Openings() {
    static OpeningThreads threads;
    return threads;
}

// Opens on a worker thread and registers on the main loop.
template <class ReadBytes>
std::shared_ptr<AssetBundleCreateRequest> OpenAsync(ReadBytes read, std::uint32_t crc,
                                                    std::function<void(AssetBundleCreateRequest&,
                                                                       std::shared_ptr<AssetBundle::Content>,
                                                                       std::string)> finish) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    MainThreadPoster poster = World::Current().Poster();
    OpeningThreads& openings = Openings();
    // Counted before the thread exists; counting inside it would leave a gap in which the process
    // could exit without waiting.
    openings.Started();
    // The opening holds the request until its answer runs on the main loop, or until that answer is
    // dropped with its world; so a request whose world ends first is freed with it.
    std::thread([read = std::move(read), crc, poster, request, finish = std::move(finish), &openings]() mutable {
        std::string error;
        std::shared_ptr<AssetBundle::Content> content;
        // When read returns nothing, it has already filled error and content stays null, which
        // finish takes as the failure.
        if (auto bytes = read(error)) content = AssetBundle::Content::Open(std::move(*bytes), crc, error);
        PostToMain(poster, [request, content = std::move(content), error = std::move(error), finish]() mutable {
            finish(*request, std::move(content), std::move(error));
        });
        // These are let go before Ended, because after that the process no longer waits for this
        // thread.
        request.reset();
        content.reset();
        openings.Ended();
    }).detach();
    return request;
}

}  // namespace

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(Bytes bytes, std::uint32_t crc) {
    // Moves the stored bytes out, so it can be called only once, which is all OpenAsync does.
    auto read = [bytes = std::move(bytes)](std::string&) mutable -> std::optional<Bytes> { return std::move(bytes); };
    return OpenAsync(std::move(read), crc, [](AssetBundleCreateRequest& request,
                                                        std::shared_ptr<Content> content, std::string error) {
        // error arrives with Open's reason, or empty when content is there; Register then fills it
        // in if the name is already taken.
        AssetBundlePtr bundle = content ? Register(std::move(content), error) : nullptr;
        if (!bundle) {
            Debug::LogError("Failed to read data for the AssetBundle: " + error);
            request.Fail(1, error);
            return;
        }
        // Set before Complete, so a request that counts as done already has its bundle.
        request.assetBundle_ = bundle;
        request.Complete();
    });
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(std::filesystem::path path,
                                                                         std::uint32_t crc) {
    // Runs on the worker, so the disk is not read on the main loop. The path is captured by value
    // because the caller's copy may be gone by then.
    auto read = [path](std::string& error) -> std::optional<Bytes> {
        auto bytes = FileSystem::ReadAllBytes(path);
        if (!bytes) error = "Unable to open archive file: " + path.string();
        return bytes;
    };
    return OpenAsync(std::move(read), crc, [path](AssetBundleCreateRequest& request,
                                                                 std::shared_ptr<Content> content, std::string error) {
        AssetBundlePtr bundle = content ? Register(std::move(content), error) : nullptr;
        if (!bundle) {
            Debug::LogError("Failed to read data for the AssetBundle '" + path.string() + "': " + error);
            request.Fail(1, error);
            return;
        }
        request.assetBundle_ = bundle;
        request.Complete();
    });
}

// Runs the full check of Open and registers nothing, so data can be verified while a bundle of the
// same name is loaded. The caller has to keep the operation, as the thread refers to it only
// weakly.
std::shared_ptr<AsyncOperation> AssetBundle::VerifyAsync(Bytes bytes, std::uint32_t crc) {
    auto operation = std::make_shared<AsyncOperation>();
    MainThreadPoster poster = World::Current().Poster();
    std::weak_ptr<AsyncOperation> weak = operation;
    std::thread([bytes = std::move(bytes), crc, poster, weak]() mutable {
        std::string error;
        // Only the outcome is kept; the opened content is freed on the worker at the end of this
        // statement.
        bool sound = static_cast<bool>(Content::Open(std::move(bytes), crc, error));
        PostToMain(poster, [weak, sound, error = std::move(error)] {
            auto operation = weak.lock();
            if (!operation) return;
            if (sound)
                operation->Complete();
            else
                operation->Fail(1, error);
        });
    }).detach();
    return operation;
}

std::vector<AssetBundlePtr> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<AssetBundlePtr> all;
    if (auto* loaded = WorldService<LoadedBundles>::Find(World::Current()))
        for (auto& [name, bundle] : loaded->byName) all.push_back(bundle);
    return all;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllLoadedObjects) {
    // The loop runs over a returned copy of the list, since Unload erases each bundle from the
    // registry. The copy also keeps the bundles alive meanwhile.
    for (auto& bundle : GetAllLoadedAssetBundles()) bundle->Unload(unloadAllLoadedObjects);
}

const std::string& AssetBundle::name() const {
    return content_->name;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    // Still answers after Unload, because content_ stays and only its archive and cache are
    // dropped; name and GetAllScenePaths do the same.
    return content_->assetOrder;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> names;
    for (auto& [sceneName, index] : content_->scenes) names.push_back(sceneName);
    return names;
}

// False for every name once the bundle is unloaded, and scene names do not count as assets.
bool AssetBundle::Contains(std::string_view assetName) const {
    return loaded_ && std::find(content_->assetOrder.begin(), content_->assetOrder.end(), assetName) !=
                          content_->assetOrder.end();
}

// The result carries the requested kind in every case. An empty object is the only sign of an
// unknown name, a wrong kind, an unloaded bundle or a failed read.
LoadedAsset AssetBundle::LoadAsset(std::string_view assetName, AssetKind kind) {
    LoadedAsset asset;
    asset.kind = kind;
    if (!loaded_ || !Contains(assetName)) return asset;
    asset.object = content_->Get(assetName, kind);
    return asset;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view assetName, AssetKind kind) {
    auto request = std::make_shared<AssetBundleRequest>();
    request->asset_.kind = kind;
    if (!loaded_ || !Contains(assetName)) {
        // An unknown asset completes the request with an empty object instead of failing it,
        // matching LoadAsset.
        request->Complete();
        return request;
    }
    MainThreadPoster poster = World::Current().Poster();
    std::weak_ptr<AssetBundleRequest> weak = request;
    // The thread shares ownership of the content, so the bundle object may go away in the
    // meantime. If the bundle is unloaded first, Get returns null and the request completes empty.
    std::thread([content = content_, name = std::string(assetName), kind, poster, weak] {
        auto made = content->Get(name, kind);
        PostToMain(poster, [weak, made = std::move(made)] {
            auto request = weak.lock();
            if (!request) return;
            request->asset_.object = made;
            request->Complete();
        });
    }).detach();
    return request;
}

// Sets loaded_ first, so a second call does nothing. The scenes go before the content is closed,
// so none stays on offer without its data.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (!loaded_) return;
    loaded_ = false;
    // A bundle can outlive its world, or be unloaded while another is current; the serial keeps it
    // from touching the scenes and registry of a world it never joined.
    if (World* world = World::CurrentOrNull(); world && world->Serial() == worldSerial_) {
        for (auto& [sceneName, index] : content_->scenes) world->UnregisterContentScene(sceneName, sceneOwner_);
        if (auto* all = WorldService<LoadedBundles>::Find(*world)) {
            auto it = all->byName.find(content_->name);
            // Erasing drops the registry's hold; this call keeps the bundle alive until it returns.
            if (it != all->byName.end() && it->second.get() == this) {
                AssetBundlePtr keep = std::move(it->second);
                all->byName.erase(it);
                content_->Close(unloadAllLoadedObjects);
                return;
            }
        }
    }
    // Reached when the world is gone or another one, or when the registry has no entry for this
    // bundle, as after the LoadedBundles destructor has emptied the map.
    content_->Close(unloadAllLoadedObjects);
}

}  // namespace engine
