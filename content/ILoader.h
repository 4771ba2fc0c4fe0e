#pragma once

#include <memory>
#include <string>

#include "engine/bundle/AssetBundle.h"
#include "engine/ui/Texture.h"

// One load of one bundle or picture. Load() queues the work and returns; the owner polls IsDone
// every frame, then reads Error and the result, then disposes the loader.
class ILoader {
public:
    virtual ~ILoader() = default;
    // The opened bundle, or null.
    virtual const engine::AssetBundlePtr& AssetBundle() const = 0;
    // Empty on success.
    virtual const std::string& Error() const = 0;
    virtual const std::string& Url() const = 0;
    virtual bool IsDone() const = 0;
    // 0..1.
    virtual float Progress() const = 0;
    // The picture of an image load; null for bundle loads.
    virtual std::shared_ptr<engine::Texture2D> Texture2D() const = 0;
    virtual void Load() = 0;
    // Lets go of the web request; the result stays.
    virtual void Dispose() = 0;
};
using LoaderPtr = std::shared_ptr<ILoader>;
