/*
 * Defines the exchange variables, process-wide and per thread, resets the former, and lends each
 * thread its own buffer for a given variable address.
 */
#include "data/globals/globals.h"

#include <memory>
#include <unordered_map>

namespace data {

char* view_slot(const void* variable, size_t bytes) {
    struct Slot {
        std::unique_ptr<char[]> data;
        size_t bytes = 0;
    };
    thread_local std::unordered_map<const void*, Slot> slots;
    Slot& s = slots[variable];
    // The buffer only grows: after 20 bytes, a request for 10 reuses it, while one for 40 replaces
    // it and ends pointers handed out before.
    if (s.bytes < bytes) {  // a new variable, or another one now at that address
        s.data = std::make_unique<char[]>(bytes ? bytes : 1);
        s.bytes = bytes;
    }
    return s.data.get();
}

}  // namespace data

data::GlobalVars GLO;
data::Text<20> AppNameDesc;
std::vector<data::AppNumEntry> AppNumQueue;
uint8_t MAPI_AVAILABLE = 0;
data::CText<256> POSTBOXNAME;
int32_t MAPIOLE = 0;
namespace STAG {
data::Text<512> SREFERENCE;
}

thread_local uint8_t GLOBALREQUEST = 0;
thread_local uint8_t GLOBALRESPONSE = 0;
thread_local int32_t VCRREQUEST = 0;
thread_local data::MailMessage MM;
namespace G {
thread_local data::LocalText<4000> ImportExport_Field;
thread_local data::LocalText<80> ImportExport_Filename;
}  // namespace G

namespace data {

// Per-thread variables, the calling thread's included, keep their values.
void clear_globals() {
    GLO = GlobalVars{};
    AppNameDesc.clear();
    AppNumQueue.clear();
    MAPI_AVAILABLE = 0;
    POSTBOXNAME.clear();
    MAPIOLE = 0;
    STAG::SREFERENCE.clear();
}

}  // namespace data
