#pragma once
// Opening a report's data files, and the numbered warnings reports show.
//
// ReportFileOpen opens a file on the calling thread, read/write deny-none, through the upgrade
// kit: a locked file is retried once after "Recover=10", a missing one is created, damaged keys
// are rebuilt when the person agrees; a file that stays unusable ends the program after its
// warning. ERRORCODE() afterwards is 0, or 52 when the file was already open on this thread.
//
// FileUse opens a run's files and closes those it opened: a file that was open on the thread
// before the run (a calling report's, a window's) stays open after it.
#include <functional>
#include <string>
#include <vector>

#include "platform/rt/file/file.h"

namespace reports {

void ReportFileOpen(rt::file::File& file);
void ReportFileCreate(rt::file::File& file);

// Shows warning `number` (1 to 5, 30, 35, 36) with the current error; returns the button.
// Fatal ones end the program through the halt handler once the box is closed.
int ReportFileWarning(int number, const std::string& text1 = {}, const std::string& text2 = {});
int ReportFileWarningText(int number, const std::string& text);
void ReportFileWarningBare(int number);

// The error text the warnings show: the runtime's message and code, or for 90 the driver's.
std::string report_error_text();

// What ends the program after a fatal warning (the halt text is given). By default the text
// goes to the standard error and the process exits with code 0.
void set_halt_handler(std::function<void(const std::string&)> handler);

// A run's files on this thread.
class FileUse {
public:
    // Files by label ("INVOICE", "DESCRIPTION"), opened in that order with ReportFileOpen.
    void open(const std::vector<std::string>& labels);
    // Closes, in the order they were opened, the files this run opened itself.
    void close();
    ~FileUse() { close(); }

private:
    std::vector<rt::file::File*> opened_;
};

}  // namespace reports
