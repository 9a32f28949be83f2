/*
 * Builds a run's display texts in layers: the struct's defaults, then the caller's texts, then
 * whatever the INI file holds.
 */
#include "reports/frame/display_strings.h"

#include "platform/abc/ini/ini.h"

namespace reports {

DisplayStrings LoadReportDisplayStrings(const std::string& ini, const std::string& user_text,
                                        const std::string& ask_title, const std::string& ask_text) {
    // The caller's three texts must be in place before the reads below, because they serve as the
    // defaults for their keys; a read placed earlier would be overwritten by them.
    DisplayStrings d;
    d.ProgWinUsrText = user_text;
    d.AskPrvwDialogTitle = ask_title;
    d.AskPrvwDialogText = ask_text;
    abc::INIClass file;
    file.Init(ini.empty() ? "WIN.INI" : ini, abc::INIClass::NVD_INI);
    const char* section = "DISPLAY STRINGS 2.0";
    // Assigns only when the key is found, so a missing key leaves the default: without
    // ProgWinPctText in the section the text stays "% Completed".
    auto read = [&](const char* key, std::string& into) {
        if (auto v = file.TryFetch(section, key)) into = *v;
    };
    read("ProgWinTitlePrvw", d.ProgWinTitlePrvw);
    read("ProgWinTitlePrnt", d.ProgWinTitlePrnt);
    read("ProgWinPctText", d.ProgWinPctText);
    read("ProgWinUsrText", d.ProgWinUsrText);
    read("ProgWinRecText", d.ProgWinRecText);
    read("CancelAreYouSureTitle", d.CancelAreYouSureTitle);
    read("CancelAreYouSureText", d.CancelAreYouSureText);
    read("CancelPrvwPartialTitle", d.CancelPrvwPartialTitle);
    read("CancelPrvwPartialText", d.CancelPrvwPartialText);
    read("NothingToPrvwTitle", d.NothingToPrvwTitle);
    read("NothingToPrvwText", d.NothingToPrvwText);
    read("NothingToPrntTitle", d.NothingToPrntTitle);
    read("NothingToPrntText", d.NothingToPrntText);
    read("PrinterDlgTitle", d.PrinterDlgTitle);
    read("AskPrvwDialogTitle", d.AskPrvwDialogTitle);
    read("AskPrvwDialogText", d.AskPrvwDialogText);
    return d;
}

}  // namespace reports
