#pragma once
// Work on items one by one on the timer of a window, so the window stays responsive: each tick
// handles RECORDSPERCYCLE items, a text control shows the percentage and COMPLETEDTEXT, a
// progress bar the same percentage, and a cancel and a pause button stop or hold the work.
// QPROCESSMANAGERCLASS fetches nothing itself; QUEUEPROCESSMANAGERCLASS walks a queue. A user
// derives and puts the work in TAKERECORD.
//
//   qp.INIT(); qp.SETCONTROLS("Completed", progress, cancel, text, pause);
//   qp.RUN(); qp.OPEN();
//   while (w.accept()) qp.TAKEEVENT();
//
// The window is the one current when INIT runs (W may be set instead).
#include <cstdint>
#include <string>
#include <vector>

namespace rt::ui {
class Window;
}

class QPROCESSMANAGERCLASS {
public:
    virtual ~QPROCESSMANAGERCLASS() = default;

    int32_t CONTROLPTEXT = 0, CONTROLCANCEL = 0, CONTROLPAUSE = 0, CONTROLPROGRESS = 0;
    std::string COMPLETEDTEXT;
    int32_t RECORDSPROCESSED = 0, RECORDSTOPROCESS = 0, RECORDSPERCYCLE = 0;
    int16_t LOW = 0, HIGH = 0;
    int32_t TIMER = 0;
    uint8_t CLOSEWINDOWATEND = 0, PROGRESSCANCELLED = 0, PROGRESSPAUSED = 0;
    rt::ui::Window* W = nullptr;

    virtual void INIT();
    virtual void OPEN();
    virtual void CLOSE() {}
    virtual void SETDEFAULT();
    virtual uint8_t ISPAUSED() { return PROGRESSPAUSED; }
    virtual void SETPAUSE() { SETPAUSE(!ISPAUSED()); }
    virtual void SETPAUSE(uint8_t paused) { PROGRESSPAUSED = paused ? 1 : 0; }
    virtual void SETTIMER(int32_t timer) { TIMER = timer; }
    virtual void SETCONTROLS(const std::string& text, int32_t progress, int32_t cancel, int32_t text_control,
                             int32_t pause);
    virtual void SETCONTROLPROGRESS(int32_t c) { CONTROLPROGRESS = c; }
    virtual void SETCONTROLCANCEL(int32_t c) { CONTROLCANCEL = c; }
    virtual void SETCONTROLTEXT(int32_t c) { CONTROLPTEXT = c; }
    virtual void SETCONTROLPAUSE(int32_t c) { CONTROLPAUSE = c; }
    virtual void SETCOMPLETEDTEXT(const std::string& text) { COMPLETEDTEXT = text; }
    virtual void RESET();
    virtual void RUN();
    virtual void ASK();
    virtual void KILL() {}
    virtual uint8_t TAKEEVENT();
    virtual void TAKERECORD() {}
    virtual uint8_t VALIDATERECORD() { return 0; }
    virtual int32_t GETPORCENTILE();
    virtual void TAKENORECORDS() { close_at_end(); }
    virtual void TAKECANCELLED() { close_at_end(); }
    virtual void TAKECOMPLETED() { close_at_end(); }
    virtual void TAKEPAUSED() {}
    virtual uint8_t NEXT() { return 0; }
    virtual int32_t GETRECORDSTOPROCESS() { return 0; }
    virtual uint8_t GETEOF() { return RECORDSPROCESSED == RECORDSTOPROCESS ? 1 : 0; }

    void SETPROGRESSLIMITS(int32_t timer, int32_t per_cycle);
    void SETCLOSEWINDOW(uint8_t close) { CLOSEWINDOWATEND = close; }

protected:
    void refresh();
    void close_at_end();
    void fill_defaults();
};

// Items are the entries of a queue; the current one is Q[RECORDSPROCESSED - 1] after NEXT.
template <class Entry>
class QUEUEPROCESSMANAGERCLASS : public QPROCESSMANAGERCLASS {
public:
    std::vector<Entry>* Q = nullptr;
    Entry* CURRENT = nullptr;

    uint8_t NEXT() override {
        if (!Q || RECORDSPROCESSED >= int32_t(Q->size()) || RECORDSPROCESSED < 0) return 0;
        CURRENT = &(*Q)[size_t(RECORDSPROCESSED)];
        return 1;
    }
    int32_t GETRECORDSTOPROCESS() override { return Q ? int32_t(Q->size()) : 0; }
    using QPROCESSMANAGERCLASS::INIT;
    void INIT(std::vector<Entry>& queue) {
        Q = &queue;
        INIT();
    }
};
