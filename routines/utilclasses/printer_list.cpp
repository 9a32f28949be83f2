#include "routines/utilclasses/printer_list.h"

#include <cstring>

#include "platform/rt/print/printer.h"
#include "platform/rt/strings.h"

namespace {

// What the profile's default "device" entry gives when no printer is the default.
constexpr const char* kNoDefault = ",,,";

std::string default_printer_name(bool* found = nullptr) {
    for (const auto& p : rt::print::printers())
        if (p.is_default) {
            if (found) *found = true;
            return rt::CLIP(p.name);
        }
    if (found) *found = false;
    return kNoDefault;
}

}  // namespace

bool GETDEFAULTPRINTER(char* buffer, int size) {
    bool found = false;
    std::string name = default_printer_name(&found);
    if (!buffer || size <= 0) return found;
    std::string_view cut = data::cut_bytes(name, size_t(size - 1));
    std::memcpy(buffer, cut.data(), cut.size());
    buffer[cut.size()] = '\0';
    return found;
}

int GETPRINTERLIST(PRINTERQUEUE& queue) {
    // One listing serves both the default and the entries, so they cannot disagree.
    std::vector<rt::print::PrinterInfo> installed = rt::print::printers();
    std::string default_name = kNoDefault;
    for (const auto& p : installed)
        if (p.is_default) {
            default_name = rt::CLIP(p.name);
            break;
        }
    int result = 1;
    for (const auto& p : installed) {
        PRINTERQUEUE_ENTRY e;
        e.PRINTERNAME = p.name;
        e.SHOWNAME = rt::CLIP(e.PRINTERNAME) + " on " + rt::CLIP(p.location);
        queue.push_back(std::move(e));
        // The full name, so that a name longer than the entry holds still finds its entry.
        if (rt::equal_nocase(p.name, default_name)) result = int(queue.size());
    }
    return result;
}

void APIPRINTERCLASS::INIT() {
    PRINTERQ = std::make_unique<PRINTERQUEUE>();
    RESET();
}

void APIPRINTERCLASS::RESET() {
    DEFAULTPRINTER = GETDEFAULTPRINTER();
    if (PRINTERQ) GETPRINTERLIST(*PRINTERQ);
}

void APIPRINTERCLASS::KILL() { PRINTERQ.reset(); }

std::string APIPRINTERCLASS::GETDEFAULTPRINTER() {
    // Room for the 256 characters of DEFAULTPRINTER in UTF-8.
    char buffer[4 * 256 + 1];
    ::GETDEFAULTPRINTER(buffer, sizeof buffer);
    return buffer;
}
