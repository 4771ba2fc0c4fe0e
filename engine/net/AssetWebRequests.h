#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/AsyncOperation.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/net/WebRequest.h"
#include "engine/ui/Texture.h"

namespace engine {

// A GET whose body is an asset, made ready once the body has arrived: the engine's bundle and
// texture requests. A failed transfer keeps the WebRequest's result, status and error; a body that
// cannot be made into the asset fails as a DataProcessingError with the reason.
template <class Derived>
class AssetWebRequestBase : public AsyncOperation, public std::enable_shared_from_this<Derived> {
public:
    void SetTimeout(double seconds) { request_->SetTimeout(seconds); }
    std::shared_ptr<Derived> Send();
    void Abort() { request_->Abort(); }

    const std::string& url() const { return request_->url(); }
    WebRequest::Result result() const { return result_; }
    long responseCode() const { return request_->responseCode(); }
    const std::string& error() const { return error_; }
    float downloadProgress() const { return request_->downloadProgress(); }
    const WebRequestPtr& webRequest() const { return request_; }

protected:
    explicit AssetWebRequestBase(std::string url) : request_(WebRequest::Get(std::move(url))) {}
    // Makes the asset from the body; completes or fails the operation (through Finish).
    virtual void MakeAsset(std::vector<std::uint8_t> body) = 0;
    void Finish(WebRequest::Result result, std::string error);

private:
    WebRequestPtr request_;
    WebRequest::Result result_ = WebRequest::Result::InProgress;
    std::string error_;
};

// GET of a bundle, opened from the body with its checksum (file:// URLs read shipped files).
class AssetBundleWebRequest : public AssetWebRequestBase<AssetBundleWebRequest> {
public:
    static std::shared_ptr<AssetBundleWebRequest> GetAssetBundle(std::string url, std::uint32_t crc = 0);
    const AssetBundlePtr& assetBundle() const { return assetBundle_; }

private:
    AssetBundleWebRequest(std::string url, std::uint32_t crc) : AssetWebRequestBase(std::move(url)), crc_(crc) {}
    void MakeAsset(std::vector<std::uint8_t> body) override;
    std::uint32_t crc_;
    AssetBundlePtr assetBundle_;
};

// GET of a picture (PNG or JPEG), decoded off the main thread.
class TextureWebRequest : public AssetWebRequestBase<TextureWebRequest> {
public:
    static std::shared_ptr<TextureWebRequest> GetTexture(std::string url);
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }

private:
    explicit TextureWebRequest(std::string url) : AssetWebRequestBase(std::move(url)) {}
    void MakeAsset(std::vector<std::uint8_t> body) override;
    std::shared_ptr<Texture2D> texture_;
};

}  // namespace engine
