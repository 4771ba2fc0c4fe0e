/*
 * Builds the table of label keys on the first call and hands out the same one by reference
 * afterwards.
 */
#include "core/Constants.h"

const std::vector<std::pair<std::string, std::string>>& Constants::ContextKeys::AdditionalLabels() {
    static const std::vector<std::pair<std::string, std::string>> labels = [] {
        std::vector<std::pair<std::string, std::string>> map = {
            {COINS_LABEL_ID, COINS_LABEL_TEXT},
            {BINGOS_LABEL_ID, BINGOS_LABEL_TEXT},
            {KEYS_LABEL_ID, KEYS_LABEL_TEXT},
            {POWERUPS_LABEL_ID, POWERUPS_LABEL_TEXT},
            {"BadgeLabel1Id", "BadgeLabel1Text"},
            {"BadgeLabel2Id", "BadgeLabel2Text"},
            {"BadgeDiscountLabelId", "BadgeDiscountLabelText"},
        };
        // Adds Label1Id with Label1Text up to Label10Id with Label10Text behind the seven pairs
        // above, 17 in all.
        for (int i = 1; i <= 10; ++i)
            map.emplace_back("Label" + std::to_string(i) + "Id", "Label" + std::to_string(i) + "Text");
        return map;
    }();
    return labels;
}
