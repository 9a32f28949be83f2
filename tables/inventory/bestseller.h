#pragma once
// The best-seller computation: adds up, per stock number, the quantities of the invoice lines
// dated within a range (quotes and void invoices sold nothing: their lines are left out) and
// starts the best-seller report the mode code asks for.
//
// WIN_BESTSELLER runs on its own thread (START). It reads GLO.STARTUP when it begins (45 best
// sellers of the tagged vendors, 53 by stock number, 54 best sellers; any other code starts no
// report), asks for the dates with WIN_ASKFORDAY (Cancel there: nothing is opened, created or
// started), then walks the lines in stock-number order in the progress window "Processing
// Records", whose Cancel button ends the run. GLOBALRESPONSE: 1 when every line was added up,
// 2 when the prompt or the run was cancelled or a row could not be written. When the lines or
// the invoices cannot be read (the invoices say which lines are quotes and void), the run says
// so and counts nothing.
//
// The scratch file of a run. Every run has a TEMPFILE of its own: a new file in the current
// directory named "TEMPFILE-<process>-<run>-<host>", so two runs at once never add into each
// other's rows, and a run never finds sums of an earlier one. Rows: one per stock number
// (TEM:StockNo_Key), the number of the file's auto-numbering, the stock number without trailing
// blanks, the stock item's part number (blank when the line's item is gone; such lines still
// count), vendor, account number and the first 200 characters of the description of the first
// line in key order, and the sum of the quantities (negative ones included).
//
// How the report finds the file: the report is started by its registered name (rt procedures,
// "PRN:INVENTORYBESTSELLER" and the others) on a new thread whose TEMPFILE instance already
// carries the run's file as its name (File::name) before the report's code begins, and whose
// GLO.STARTDATE and GLO.ENDDATE hold the run's range. A report therefore just opens TEMPFILE,
// reads it, and when it ends closes it and removes it with REMOVE(TEMPFILE): never by a written
// file name, so the declared "TEMPFILE" and the run's file are one and the same to it. Started
// any other way (from the menu) it finds the declared, empty, TEMPFILE.
//
// Who removes the run's file: the report, once started. The run removes it itself when it is
// cancelled, fails, starts no report (another code, or a report not built), so a cancelled run
// leaves no partial sums behind. Files of runs of this host whose process is gone (a crash) are
// removed when the next run begins.
#include <string>

void WIN_BESTSELLER();

namespace tables::inventory {

// The name of a new run's scratch file: unused so far in the current directory.
std::string new_run_file_name();
// Removes scratch files of runs of this host whose process no longer runs.
void remove_stale_run_files();

}  // namespace tables::inventory
