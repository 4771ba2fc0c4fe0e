#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "content/ILoader.h"
#include "engine/Routine.h"
#include "engine/net/AssetWebRequests.h"

class ICache;

// Fetches one picture by URL: from its kept copy in the persistent data folder when there is one,
// otherwise from the network, keeping a copy when asked. The copy's name comes from the whole URL
// ("img-" and its MD5, then the URL's file extension), so no URL can name a path of its own and two
// URLs that end alike never share a file.
class ImageLoader : public ILoader, public std::enable_shared_from_this<ImageLoader> {
public:
    ImageLoader(ICache* cache, std::string url, bool save);
    ~ImageLoader() override;

    // Not supported: a picture load opens no bundle (logged, null).
    const engine::AssetBundlePtr& AssetBundle() const override;
    const std::string& Error() const override { return error; }
    const std::string& Url() const override { return url; }
    bool IsDone() const override { return isDone; }
    float Progress() const override;
    std::shared_ptr<engine::Texture2D> Texture2D() const override { return texture; }
    void Load() override;
    void Dispose() override;

    // The name of the kept copy: "img-" + MD5 of the URL + the extension of the URL's file name (only
    // letters and digits, at most 8); for a URL without a file name ".jpeg". Empty when the file name
    // has no usable extension.
    static std::string LocalFileName(const std::string& url);
    static std::filesystem::path LocalPath(const std::string& url);

private:
    static engine::Routine LoadLocal(std::shared_ptr<ImageLoader> self, std::filesystem::path localPath);
    static engine::Routine Download(std::shared_ptr<ImageLoader> self, std::filesystem::path localPath,
                                    std::string extension);
    // Keeps the picture; writes it in the form of its extension when it is to be saved.
    static engine::Routine SaveTexture(std::shared_ptr<ImageLoader> self, std::shared_ptr<engine::Texture2D> picture,
                                       std::filesystem::path localPath, std::string extension);
    void CopyFrom(const engine::TextureWebRequest& request);

    ICache* cache;
    bool save;
    std::shared_ptr<engine::TextureWebRequest> webRequest;
    std::string error;
    bool isDone = false;
    float progress = 0;
    std::shared_ptr<engine::Texture2D> texture;
    std::string url;
};
