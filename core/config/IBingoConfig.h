#pragma once

class ITagConfigProvider;

// A section of the game configuration that reads itself from the tag configuration. A missing
// required tag fails with "<tag> not found in tagConfig", a tag of the wrong shape with the JSON
// reader's error; nothing is caught here, so a candidate configuration is rejected by either.
class IBingoConfig {
public:
    virtual ~IBingoConfig() = default;
    virtual void Initialize(const ITagConfigProvider& provider) = 0;
};
