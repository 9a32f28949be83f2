/*
 * Walks the rows of one view or of two nested ones. A caller runs set once and then next until
 * ERRORCODE() is nonzero; that code is the only sign of how a call went.
 */
#include "reports/frame/rows.h"

#include "platform/rt/error.h"

namespace reports {

namespace fs = rt::file;

void ViewRows::set() { fs::SET(view_); }
void ViewRows::next() { fs::NEXT(view_); }
int64_t ViewRows::records() { return fs::RECORDS(view_.primary()); }

void NestedRows::set() {
    in_inner_ = false;
    fs::SET(outer_);
}

void NestedRows::next() {
    for (;;) {
        if (in_inner_) {
            fs::NEXT(inner_);
            if (rt::ERRORCODE() == 0) {
                had_inner_ = true;
                return;
            }
            if (rt::ERRORCODE() != 33) return;
            in_inner_ = false;
            // had_inner_ limits the cleared row to an outer row that gave no inner row at all.
            if (!had_inner_ && clear_) {
                clear_();
                // The caller must see 0 here, or the 33 that ended the inner view would end the
                // whole walk.
                rt::CLEARERROR();
                return;
            }
        }
        fs::NEXT(outer_);
        if (rt::ERRORCODE()) return;
        // prime_ must run before the inner SET, since it supplies the values the inner view is
        // ranged on.
        prime_();
        fs::SET(inner_);
        if (rt::ERRORCODE()) return;
        in_inner_ = true;
        had_inner_ = false;
    }
}

int64_t NestedRows::records() { return fs::RECORDS(outer_.primary()); }

}  // namespace reports
