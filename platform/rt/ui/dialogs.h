#pragma once
// File, folder, printer and font pickers. Each blocks the procedure thread until the
// presenter answers; without a presenter each answers "cancelled".
#include <string>

#include "platform/rt/ui/presenter.h"

namespace rt {

namespace FileFlag {
inline constexpr int Save = 1;
inline constexpr int KeepDir = 2;     // the current directory is restored afterwards
inline constexpr int NoError = 4;
inline constexpr int Multi = 8;
inline constexpr int LongName = 16;
inline constexpr int Directory = 32;  // choose a folder
}  // namespace FileFlag

// Asks for a file (or folder with FileFlag::Directory); file holds the start name and takes
// the answer. extensions: "Pictures|*.bmp;*.jpg" pairs or a bare mask "*.bmp; *.jpg".
// directory: the folder the dialog starts in ("" the start name's or the current one).
// Returns true when the person chose one.
bool FILEDIALOG(const std::string& title, std::string& file, const std::string& extensions = {},
                int flags = 0, const std::string& directory = {});
// Folder picker; folder holds the start folder and takes the answer.
bool FOLDERDIALOG(const std::string& title, std::string& folder);
// Printer picker; true when chosen.
bool PRINTERDIALOG(const std::string& title, ui::PrinterChoice& printer);
// Font picker; true when chosen.
bool FONTDIALOG(const std::string& title, ui::FontChoice& font);

// Colour picker; color (a Windows colour value, 0x00BBGGRR) holds the start and takes the
// answer; true when chosen.
bool COLORDIALOG(const std::string& title, int32_t& color);

// Pop-up menu at the mouse: "&Add|&Change|-|~&Delete" ("-" separator, "~" greyed out).
// Returns the chosen item's number counting items but not separators; 0 when dismissed.
int POPUP(const std::string& items);

// The clipboard's text, and setting it.
std::string CLIPBOARD();
void SETCLIPBOARD(const std::string& text);

}  // namespace rt
