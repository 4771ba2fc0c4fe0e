#pragma once

#include <map>
#include <string>
#include <string_view>

// The English UI texts of the text resource "Localization/eng": one "key = value" pair per line.
// Main thread only.
class Localisation {
public:
    static constexpr const char* RESOURCE_PATH = "Localization/eng";

    static constexpr const char* LetsPlayAlert_sncgTitle = "LetsPlayAlert_sncgTitle";
    static constexpr const char* LetsPlayAlert_sncgDescription = "LetsPlayAlert_sncgDescription";
    static constexpr const char* LetsPlayAlert_timerTemplate_second = "LetsPlayAlert_timerTemplate_second";
    static constexpr const char* LetsPlayAlert_timerTemplate_seconds = "LetsPlayAlert_timerTemplate_seconds";
    static constexpr const char* LetsPlayAlert_ConfirmBtnTitleTemplate_1 =
        "LetsPlayAlert_ConfirmBtnTitleTemplate_1";
    static constexpr const char* LetsPlayAlert_ConfirmBtnTitleTemplate_more_1 =
        "LetsPlayAlert_ConfirmBtnTitleTemplate_more_1";
    static constexpr const char* CombinationsAlert_Title = "CombinationsAlert_Title";
    static constexpr const char* CombinationsAlert_Description = "CombinationsAlert_Description";
    static constexpr const char* CombinationsAlert_ConfirmBtnTitle = "CombinationsAlert_ConfirmBtnTitle";
    static constexpr const char* RateUsAlert_doYouLikeQuestionDescription =
        "RateUsAlert_doYouLikeQuestionDescription";
    static constexpr const char* RateUsAlert_doYouLikeQuestionYesBtn = "RateUsAlert_doYouLikeQuestionYesBtn";
    static constexpr const char* RateUsAlert_doYouLikeQuestionNo = "RateUsAlert_doYouLikeQuestionNo";
    static constexpr const char* RateUsAlert_connectWithUsDescription =
        "RateUsAlert_connectWithUsDescription";
    static constexpr const char* RateUsAlert_connectWithUsBtnTitle = "RateUsAlert_connectWithUsBtnTitle";
    static constexpr const char* RateUsAlert_shareAchDescription1 = "RateUsAlert_shareAchDescription1";
    static constexpr const char* RateUsAlert_shareAchDescription2 = "RateUsAlert_shareAchDescription2";
    static constexpr const char* RateUsAlert_rateOnGoogleBtnTitle = "RateUsAlert_rateOnGoogleBtnTitle";
    static constexpr const char* RateUsAlert_thankDescription = "RateUsAlert_thankDescription";
    static constexpr const char* RateUsAlert_thankOkBtnTitle = "RateUsAlert_thankOkBtnTitle";
    static constexpr const char* ConfirmGameExit_Title = "ConfirmGameExit_Title";
    static constexpr const char* ConfirmGameExit_Description = "ConfirmGameExit_Description";
    static constexpr const char* ConfirmLobbyExit_Description = "ConfirmLobbyExit_Description";
    static constexpr const char* ConfirmGameExit_ResumeBtnTitle = "ConfirmGameExit_ResumeBtnTitle";
    static constexpr const char* ConfirmGameExit_QuitBtnTitle = "ConfirmGameExit_QuitBtnTitle";
    static constexpr const char* SupportAlert_Title = "SupportAlert_Title";
    static constexpr const char* SupportAlert_Description = "SupportAlert_Description";
    static constexpr const char* SupportAlert_contactUsBtnTitle = "SupportAlert_contactUsBtnTitle";
    static constexpr const char* WinLoseAlert_card = "WinLoseAlert_card";
    static constexpr const char* WinLoseAlert_cards = "WinLoseAlert_cards";
    static constexpr const char* WinLoseAlert_played = "WinLoseAlert_played";
    static constexpr const char* PortalInfoAlert_LockedGroup_Title = "PortalInfoAlert_LockedGroup_Title";
    static constexpr const char* PortalInfoAlert_CardCost = "PortalInfoAlert_CardCost";
    static constexpr const char* BingoGame_BingoCard_BINGObtn_Title = "BingoGame_BingoCard_BINGObtn_Title";
    static constexpr const char* BingoGame_BingoCard_UnlockTimer = "BingoGame_BingoCard_UnlockTimer";
    static constexpr const char* BingoRoulet_pointerSpinBtn = "BingoRoulet_pointerSpinBtn";
    static constexpr const char* BingoRoulet_collectBtnTitle = "BingoRoulet_collectBtnTitle";

    // The text for key, "" when the table has none. The table is built on the first call that finds
    // the resource and never rebuilt; without the resource every call answers "" (and tries again).
    static std::string GetString(std::string_view key);

    // The table built from one text: a line holding "//" anywhere is skipped; the key is the text
    // before the first "=", the value the rest with empty pieces between equals signs dropped, both
    // trimmed, and every backslash-n in the value a line feed; the first line of a key wins.
    static std::map<std::string, std::string, std::less<>> Parse(std::string_view text);

    // Forgets the table (tests).
    static void Reset();
};
