#pragma once

#include <string>
#include <vector>

#include "core/config/ITagConfigChecker.h"

namespace TagConfigUtility {
class LocalTagConfigProvider;
}
using TagConfigUtility::LocalTagConfigProvider;

// The validation dry run of a candidate tag configuration: the text is loaded into a
// LocalTagConfigProvider, a complete game configuration is built from it, the tags that start-up
// needs beyond it are read, and the offers it defines are read.
//
// The offers check compares screens without a bundle address with the offers manager's built-in
// templates; until the offers engine exists there are none to compare with, and only the offers
// pool and every offer record are read.
class BingoTagConfigChecker : public ITagConfigChecker {
public:
    // A false result also logs "Failed to read config: <message>" under "UNGROUPED".
    bool CheckTagConfig(const std::string& text, Json& object, std::string& error) override;
    // Every offer id of "od_oplconfig" has its record "itm_" + id; either missing fails.
    void CheckOffers(const LocalTagConfigProvider& localTagConfigProvider);

    // The tags read outside the game configuration without which start-up fails: the classic rooms
    // ("games_" + the bundle id), the exotic rooms and the privacy policy version.
    static std::vector<std::string> RequiredStartUpTags();
};
