/*
 * Drives a job in small steps from a window's event loop. The caller prepares it with INIT,
 * SETCONTROLS and RUN, starts the timer with OPEN, then lets TAKEEVENT see each event; a timer
 * tick leads to ASK. ASK fetches through NEXT, hands accepted items to TAKERECORD, and ends the
 * job through one of the TAKE hooks and CLOSE. PROGRESSCANCELLED and PROGRESSPAUSED are the shared
 * brakes: while either is set, no new batch begins and the timer is not armed.
 */
#include "routines/utilclasses/procmanager.h"

#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/window.h"

void QPROCESSMANAGERCLASS::INIT() {
    PROGRESSPAUSED = 0;
    PROGRESSCANCELLED = 0;
    if (!W) W = rt::ui::Window::current();
}

void QPROCESSMANAGERCLASS::OPEN() {
    if (!W) W = rt::ui::Window::current();
    if (!W) return;
    if (CONTROLPROGRESS) W->set_range(CONTROLPROGRESS, 1, 100);
    if (!PROGRESSCANCELLED && !PROGRESSPAUSED) W->set_timer(TIMER);
}

void QPROCESSMANAGERCLASS::fill_defaults() {
    if (!RECORDSPERCYCLE) RECORDSPERCYCLE = 1;
    if (!LOW) LOW = 1;
    if (!HIGH) HIGH = 100;
    if (!TIMER) TIMER = 10;
}

// Runs inside RUN, so a SETCLOSEWINDOW made before RUN is overwritten with 1, while limits that
// are not zero survive.
void QPROCESSMANAGERCLASS::SETDEFAULT() {
    fill_defaults();
    PROGRESSCANCELLED = 0;
    RECORDSPROCESSED = 0;
    RECORDSTOPROCESS = 0;
    CLOSEWINDOWATEND = 1;
}

void QPROCESSMANAGERCLASS::SETCONTROLS(const std::string& text, int32_t progress, int32_t cancel,
                                      int32_t text_control, int32_t pause) {
    SETCONTROLPROGRESS(progress);
    SETCONTROLCANCEL(cancel);
    SETCONTROLTEXT(text_control);
    SETCONTROLPAUSE(pause);
    SETCOMPLETEDTEXT(text);
}

void QPROCESSMANAGERCLASS::RESET() {
    fill_defaults();
    PROGRESSCANCELLED = 0;
    RECORDSPROCESSED = 0;
    refresh();
}

void QPROCESSMANAGERCLASS::RUN() {
    SETDEFAULT();
    RECORDSTOPROCESS = GETRECORDSTOPROCESS();
    refresh();
}

int32_t QPROCESSMANAGERCLASS::GETPORCENTILE() {
    if (RECORDSTOPROCESS <= 0) return 0;
    // Widened before multiplying, since 30,000,000 items times 100 passes the 32-bit range. The
    // division cuts: 1 of 3 gives 33.
    return int32_t(int64_t(RECORDSPROCESSED) * 100 / RECORDSTOPROCESS);
}

void QPROCESSMANAGERCLASS::refresh() {
    if (!W) return;
    const int32_t pct = GETPORCENTILE();
    if (CONTROLPTEXT) W->set_text(CONTROLPTEXT, std::to_string(pct) + "% " + rt::CLIP(COMPLETEDTEXT));
    if (CONTROLPROGRESS) W->set_progress(CONTROLPROGRESS, pct);
    W->flush();
}

void QPROCESSMANAGERCLASS::close_at_end() {
    if (CLOSEWINDOWATEND == 1 && W) W->post(rt::Event::CloseWindow);
}

void QPROCESSMANAGERCLASS::SETPROGRESSLIMITS(int32_t timer, int32_t per_cycle) {
    TIMER = timer;
    RECORDSPERCYCLE = per_cycle;
    LOW = 1;
    HIGH = 100;
}

void QPROCESSMANAGERCLASS::ASK() {
    if (PROGRESSCANCELLED || PROGRESSPAUSED) return;
    for (int32_t i = 0; i < RECORDSPERCYCLE; ++i) {
        if (!NEXT()) {
            if (GETEOF()) {
                if (RECORDSPROCESSED == 0) TAKENORECORDS();
                else TAKECOMPLETED();
                CLOSE();
                // Also marks a finished job, so later ticks do nothing; the hooks above still see
                // it at 0.
                PROGRESSCANCELLED = 1;
            } else {
                PROGRESSCANCELLED = 1;
                TAKECANCELLED();
                CLOSE();
            }
            return;
        }
        // Counted before the hooks, so TAKERECORD finds its item at RECORDSPROCESSED - 1.
        ++RECORDSPROCESSED;
        if (VALIDATERECORD() == 0) TAKERECORD();
        refresh();
    }
}

uint8_t QPROCESSMANAGERCLASS::TAKEEVENT() {
    if (!W) return 0;
    const int event = W->event(), field = W->field();
    if (event == rt::Event::Accepted && CONTROLCANCEL && field == CONTROLCANCEL && !PROGRESSCANCELLED) {
        PROGRESSCANCELLED = 1;
        TAKECANCELLED();
        CLOSE();
    } else if (event == rt::Event::Accepted && CONTROLPAUSE && field == CONTROLPAUSE && !PROGRESSPAUSED) {
        SETPAUSE(1);
        TAKEPAUSED();
    } else if (event == rt::Event::Timer && !PROGRESSCANCELLED && !PROGRESSPAUSED) {
        ASK();
    }
    // SETPAUSE leaves the timer alone; after a pause is lifted, the next event arms it here if it
    // has stopped.
    if (W->timer() == 0 && !PROGRESSCANCELLED && !PROGRESSPAUSED) W->set_timer(TIMER);
    return 0;
}
