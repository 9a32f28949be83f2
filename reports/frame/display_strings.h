#pragma once
// The texts of the progress window, the cancel questions and the "nothing to print" notes,
// read from the section "DISPLAY STRINGS 2.0" of an INI file (WIN.INI unless a report names
// its own), each with its default. Each run keeps its own copy.
#include <string>

namespace reports {

struct DisplayStrings {
    std::string ProgWinTitlePrvw = "Generating Report";
    std::string ProgWinTitlePrnt = "Printing Report";
    std::string ProgWinPctText = "% Completed";
    std::string ProgWinUsrText;
    std::string ProgWinRecText = "Records Read";
    std::string CancelAreYouSureTitle = "Question";
    std::string CancelAreYouSureText = "Are you sure you want to CANCEL this Report?";
    std::string CancelPrvwPartialTitle = "Question";
    std::string CancelPrvwPartialText = "Report Cancellation Requested!||Preview Report generated so far?";
    std::string NothingToPrvwTitle = "NOTE...";
    std::string NothingToPrvwText = "Nothing to Preview.";
    std::string NothingToPrntTitle = "NOTE...";
    std::string NothingToPrntText = "Nothing to Print.";
    std::string PrinterDlgTitle = "Report Destination";
    std::string AskPrvwDialogTitle;
    std::string AskPrvwDialogText;
};

// ini: "" means "WIN.INI".
DisplayStrings LoadReportDisplayStrings(const std::string& ini, const std::string& user_text = {},
                                        const std::string& ask_title = "Preview",
                                        const std::string& ask_text = "Do you wish to PREVIEW this Report?");

}  // namespace reports
