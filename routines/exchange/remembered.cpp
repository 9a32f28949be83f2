/*
 * Keeps the field and source pairs of each direction and code as records of IMPEXP, read back in
 * key order or replaced as a set. Reading and replacing both walk the same way through the shared
 * IMP buffer: the key is positioned, and NEXT goes on until an error or a record of another group.
 */
#include "routines/exchange/remembered.h"

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace exchange {

namespace fs = rt::file;
using abc::Level;

namespace {

// Positions at the first record of the direction and code; the caller reads on with NEXT.
void start(char direction, char code) {
    // Clearing the buffer leaves the field name blank, so the walk starts ahead of the group's
    // named fields.
    IMP = {};
    IMP.IMPEXP = std::string(1, direction);
    IMP.FILENAME = std::string(1, code);
    fs::SET(IMPEXP, IMP_IEFieldName_Key, IMP_IEFieldName_Key);
}

bool ours(char direction, char code) {
    return rt::equal_nocase(rt::CLIP(IMP.IMPEXP), std::string(1, direction)) &&
           rt::equal_nocase(rt::CLIP(IMP.FILENAME), std::string(1, code));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> remembered(char direction, char code) {
    std::vector<std::pair<std::string, std::string>> out;
    start(direction, code);
    // The error is tested before the buffer, which holds a record of the walk only after a
    // successful NEXT.
    while (fs::NEXT(IMPEXP), !rt::ERRORCODE() && ours(direction, code))
        out.emplace_back(rt::CLIP(IMP.FIELDNAME), rt::CLIP(IMP.SOURCEFIELD));
    return out;
}

bool remember(char direction, char code, const std::vector<std::pair<std::string, std::string>>& choices) {
    abc::Transaction tx(ACCESS_IMPEXP->Errors(), {&IMPEXP});
    if (!tx) return false;
    std::vector<fs::Position> old;
    // Positions are gathered first, so deleting cannot disturb the walk.
    start(direction, code);
    while (fs::NEXT(IMPEXP), !rt::ERRORCODE() && ours(direction, code)) old.push_back(fs::POSITION(IMPEXP));
    for (fs::Position p : old) {
        fs::GET(IMPEXP, p);
        if (!rt::ERRORCODE()) fs::DELETE(IMPEXP);
        // Catches a failed GET as well as a failed DELETE, and leaves without committing.
        if (rt::ERRORCODE()) return false;
    }
    for (const auto& [field, source] : choices) {
        IMP = {};
        IMP.IMPEXP = std::string(1, direction);
        IMP.FILENAME = std::string(1, code);
        IMP.FIELDNAME = field;
        IMP.SOURCEFIELD = source;
        if (ACCESS_IMPEXP->Insert() != Level::Benign) return false;
    }
    // With no choices given, this commits the deletions alone.
    return tx.commit();
}

}  // namespace exchange
