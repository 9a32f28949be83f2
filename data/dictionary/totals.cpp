/*
 * Walks the record numbers kFirst to kLast of TOTALINV, looks each up by key and adds those not
 * found. It works in the shared TOT buffer, which it saves and restores, and leaves the file open
 * or closed as it found it.
 */
#include "data/dictionary/totals.h"

#include "data/dictionary/dictionary.h"
#include "platform/rt/error.h"

namespace totals {

bool ensure_records() {
    const bool was_open = TOTALINV.is_open();
    if (!was_open) {
        OPEN(TOTALINV);
        if (rt::ERRORCODE()) return false;
    }
    const TotalInvRecord saved = TOT;
    bool ok = true;
    for (int n = kFirst; n <= kLast && ok; ++n) {
        TOT = TotalInvRecord{};
        TOT.RECORDNO = static_cast<uint8_t>(n);
        GET(TOTALINV, TOT_RecordNo_Key);
        if (rt::ERRORCODE() == rt::err::RecordNotFound) {
            // Cleared again after the failed GET, so the new record starts with zeros and carries
            // nothing the lookup may have left in the buffer.
            TOT = TotalInvRecord{};
            TOT.RECORDNO = static_cast<uint8_t>(n);
            ADD(TOTALINV);
            // another station may have added it in the meantime
            ok = !rt::ERRORCODE() || rt::ERRORCODE() == rt::err::DuplicateKey;
        } else {
            ok = !rt::ERRORCODE();
        }
    }
    // Taken before CLOSE, which can replace the error, and set again below so that the caller sees
    // the failure that stopped the loop. On success the clearing also removes a tolerated
    // DuplicateKey.
    const int code = rt::ERRORCODE();
    const std::string file = rt::ERRORFILE();
    TOT = saved;
    if (!was_open) CLOSE(TOTALINV);
    if (ok)
        rt::CLEARERROR();
    else
        rt::SETERROR(code, file);
    return ok;
}

}  // namespace totals
