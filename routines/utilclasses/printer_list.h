#pragma once
// The printer list: the printers installed on this computer and the user's default one, as the
// print layer knows them (the CUPS destinations through platform/rt/print's backend; with no
// backend installed, as in batch runs and tests, the list is empty).
//
//   APIPRINTERCLASS p;      // fields cleared
//   p.INIT();               // a new queue in PRINTERQ, filled by RESET
//   for (auto& e : *p.PRINTERQ) ... e.PRINTERNAME ...
//   p.KILL();               // the queue is gone; a second KILL does nothing
//
// The report setup form in `tables` creates and frees its own instance, so the two fields (in
// this order) and the virtual operations INIT, RESET, KILL (in this order) are the interface the
// class keeps with its callers.
//
// Entries stand in the order the print layer lists the printers: not sorted, doubles kept, the
// default not moved to the front. RESET appends to the queue, so a second RESET lists every
// printer again after the first set.
#include <memory>
#include <string>
#include <vector>

#include "data/globals/fixed_text.h"

struct PRINTERQUEUE_ENTRY {
    // The printer's name + " on " + where it is connected (its location as the print layer
    // reports it), each without trailing blanks.
    data::Text<255> SHOWNAME;
    // The printer's name as the print layer reports it: what a report's printer setting takes.
    data::Text<255> PRINTERNAME;
};
using PRINTERQUEUE = std::vector<PRINTERQUEUE_ENTRY>;

class APIPRINTERCLASS {
public:
    APIPRINTERCLASS() = default;
    virtual ~APIPRINTERCLASS() = default;
    APIPRINTERCLASS(const APIPRINTERCLASS&) = delete;
    APIPRINTERCLASS& operator=(const APIPRINTERCLASS&) = delete;

    // The default printer's name as RESET last read it (",,," when there is none).
    data::Text<256> DEFAULTPRINTER;
    // Created by INIT, disposed of by KILL; null before INIT and after KILL.
    std::unique_ptr<PRINTERQUEUE> PRINTERQ;

    // A new, empty queue, then RESET (a derived class's RESET runs).
    virtual void INIT();
    // Reads the default printer's name, then appends one entry per installed printer.
    virtual void RESET();
    // Disposes of the queue; nothing when there is none.
    virtual void KILL();

    std::string GETDEFAULTPRINTER();
};

// The default printer's name, written zero-terminated into buffer and cut (at a character
// boundary) to fit its size in bytes; ",,," when no printer is the default, as an empty device
// entry of the Windows profile read. Returns whether a default printer was found.
bool GETDEFAULTPRINTER(char* buffer, int size);

// Appends one entry per installed printer to the queue (entries already in it stay in front).
// Returns the position (from 1) of the entry of the default printer, matched by name without
// regard to case or trailing blanks, the last one when several match; 1 when none matches.
// Listing cannot fail on this platform, so the queue is never emptied and 0 is never returned.
int GETPRINTERLIST(PRINTERQUEUE& queue);
