/*
 * Gives the check book and expense lists their display pictures, the tests that lock an entry or
 * let it print, and the voiding of an entry. Pictures come from GLO, with fixed defaults for
 * blanks. Voiding reads the stored entry again, then marks it and moves the totals in one
 * transaction.
 */
#include "tables/bookkeeping/lists.h"

#include "data/globals/globals.h"
#include "data/tax/tax_system.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "postings/bookkeeping.h"
#include "tables/frame/startup.h"

namespace tables::bookkeeping {

using namespace postings::bookkeeping;

using abc::Level;

std::string date_picture() {
    std::string d = rt::CLIP(GLO.DATENAME);
    return d.empty() ? "@d02" : d;
}

std::string money_picture(int n) {
    const data::Text<15>* names[] = {&GLO.CURRENCYNAME, &GLO.CURRENCYNAME1, &GLO.CURRENCYNAME2, &GLO.CURRENCYNAME3,
                                     &GLO.CURRENCYNAME4};
    // An n outside 0 to 4 is treated like a blank name: money_picture(7) gives "@n-15.2", a blank
    // CURRENCYNAME2 "@n12".
    std::string p = n >= 0 && n < 5 ? rt::CLIP(*names[n]) : std::string();
    if (!p.empty()) return p;
    return n == 2 ? "@n12" : "@n-15.2";
}


bool view_only(const ChckBookRecord& e) { return rt::CLIP(e.Printed) == "P" || rt::CLIP(e.Reconciled) == "R"; }

bool printable(const ChckBookRecord& e) { return e.CheckNo != 0 && !e.VoidCheck; }

bool void_entry() {
    if (rt::MESSAGE("Do you wish to Void this Check?", "Excuse me...", rt::Icon::Asterisk,
                    rt::Button::Yes | rt::Button::No, rt::Button::No) != rt::Button::Yes)
        return false;
    auto* fm = data::access(data::FileId::CHCKBOOK);
    rt::file::Position pos = rt::file::POSITION(CHCKBOOK);
    ChckBookRecord shown = CHE;
    Failure failure;
    bool done = false, gone = false;
    {
        abc::Transaction tx(errors(), {&CHCKBOOK, &TOTALINV});
        if (!tx) return false;
        // The entry as stored now: voided once only, whoever did it first.
        if (pos) rt::file::GET(CHCKBOOK, pos);
        if (!pos || rt::ERRORCODE()) {
            gone = true;
        } else if (!CHE.VoidCheck) {
            // Kept because post_entry is given the entry both before and after the change.
            const ChckBookRecord before = CHE;
            CHE.VoidCheck = 1;
            CHE.VoidCheckDate = rt::TODAY();
            failure = post_entry(&before, &CHE);
            if (!failure && fm->TryUpdate() != Level::Benign) failure = failure_of(fm);
            // A failed posting skips the update, and either failure skips the commit.
            done = !failure && tx.commit();
            shown = CHE;
        }
    }
    // GET may have overwritten CHE, so the buffer the list works with is put back.
    CHE = shown;
    if (failure) failure->report();
    if (gone) {
        rt::SETERROR(rt::err::RecordNotFound, CHCKBOOK.name(), {});
        errors()->SetErrors();
        fm->Throw(abc::Msg::PutFailed);
    }
    return done;
}

}  // namespace tables::bookkeeping
