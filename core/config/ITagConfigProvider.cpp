/*
 * Computes a configuration's name on demand, unless SetConfigFile already stored one.
 */
#include "core/config/ITagConfigProvider.h"

#include "core/UrlUtilities.h"

const std::string& ConfigData::ConfigFile() const {
    if (!configFile) configFile = UrlUtilities::GetFileNameByUrl(ConfigUrl);
    return *configFile;
}
