#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/net/WebRequest.h"
#include "engine/ui/Texture.h"

// What the picture users (the player's textures, the avatar list) ask of a loader: start it, poll it
// until done, then read the error (empty on success; a "not found" answer contains "404") or the
// picture. Dropping the loader releases what it holds and cancels a transfer still running.
class IPictureLoader {
public:
    virtual ~IPictureLoader() = default;
    virtual void Load() = 0;
    virtual bool IsDone() = 0;
    virtual const std::string& Error() const = 0;
    virtual std::shared_ptr<const engine::Texture2D> Texture() const = 0;
};

// A picture fetched over HTTP. With saveToCache the answer is kept in the data folder under a name
// made from a hash of the address (the address itself never becomes a path) and read from there
// the next time. An answer that is not a PNG or JPEG is an error and is not kept.
class PictureLoader : public IPictureLoader {
public:
    static constexpr const char* CACHE_FOLDER = "Pictures";
    static constexpr double TIMEOUT_SECONDS = 30;

    using Factory = std::function<std::unique_ptr<IPictureLoader>(const std::string& url, bool saveToCache)>;

    PictureLoader(std::string url, bool saveToCache);

    // A loader for the address: a PictureLoader, unless another source was installed.
    static std::unique_ptr<IPictureLoader> Create(const std::string& url, bool saveToCache);
    // Installs another source of loaders (tests script outcomes with it); none restores the default.
    static void SetFactory(Factory factory);

    void Load() override;
    bool IsDone() override;
    const std::string& Error() const override { return error; }
    std::shared_ptr<const engine::Texture2D> Texture() const override { return texture; }

    // The cache file of an address: <data>/Pictures/<md5 of the address>.img.
    static std::string CacheFileName(const std::string& url);

private:
    void Complete();

    std::string url;
    bool saveToCache;
    bool started = false;
    bool done = false;
    std::string error;
    std::shared_ptr<const engine::Texture2D> texture;
    engine::WebRequestPtr request;
    static inline Factory factory;
};
