#pragma once
// Classes for windows that run on several threads: opening and focusing child windows one at a
// time, a lock object, a guarded first-in first-out list of status messages with an event to
// its reader, and a registry of running procedures by name and thread.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rt::ui {
class Window;
}

// Child windows on their own threads open and take the focus one at a time: a window holds
// the process-wide lock from the construction of this object (and from each focus change)
// until it is ready, and its open and focus events are handled only then. A window that does
// not get ready within kWaitLimit lets the others go on rather than blocking them for ever.
class MDISYNCHRONIZATION {
public:
    uint8_t CLOSEFLAG = 0, OPENFLAG = 0, GAINFLAG = 0, LOCKED = 0;
    rt::ui::Window* W = nullptr;  // the window; the current one when not set

    MDISYNCHRONIZATION();
    ~MDISYNCHRONIZATION();
    void WAIT();
    void RELEASE();
    // 1: the object took the event over and the window skips it; 0: the window handles it.
    uint8_t TAKEEVENT();

    // The event a window sends itself to run a step again after the events already queued;
    // its control carries the step's code.
    static constexpr int kNotify = 1023;
    static constexpr int kWaitLimitMs = 5000;

private:
    bool ready();
    bool asked_active_ = false;
};

class VSSYNCMDICLASS {
public:
    std::unique_ptr<std::recursive_mutex> ICS = std::make_unique<std::recursive_mutex>();
    void INIT() {}
    void KILL() {}
    void WAIT() { ICS->lock(); }
    void RELEASE() { ICS->unlock(); }
};

class VSSAFEQUEUECLASS {
public:
    std::unique_ptr<std::recursive_mutex> ICS = std::make_unique<std::recursive_mutex>();
    VSSAFEQUEUECLASS() { INITDATASETS(); }
    virtual ~VSSAFEQUEUECLASS() = default;
    virtual void INITDATASETS() {}
    virtual void KILLDATASETS() {}
};

struct STATUSMESSAGE {
    uint8_t MISERROR = 0;
    std::string MTIME;    // hh:mm:ss.hh
    std::string MSOURCE;  // at most 20 characters
    std::string MEVENT;   // 63
    std::string MDATA;    // 1023
};

class VSSTATUSCLASS : public VSSAFEQUEUECLASS {
public:
    int32_t STATUSEVENT = 0, STATUSTHREAD = 0;
    std::unique_ptr<std::deque<STATUSMESSAGE>> DATASET;

    VSSTATUSCLASS() { INITDATASETS(); }
    ~VSSTATUSCLASS() override { KILLDATASETS(); }
    void INITDATASETS() override { DATASET = std::make_unique<std::deque<STATUSMESSAGE>>(); }
    void KILLDATASETS() override { DATASET.reset(); }
    void INIT(int32_t thread, int32_t event);
    void INSERT(const std::string& source, const std::string& event, const std::string& data, uint8_t is_error);
    // The oldest message, removed; 0, or the runtime's "entry not found" code when none.
    int32_t FETCH(std::string& time, std::string& source, std::string& event, std::string& data, uint8_t& is_error);
};

struct THREADREG {
    std::string PROC;  // upper case
    int32_t THREADNO = 0;
};

class VSTHREADCLASS {
public:
    uint8_t ACTIVE = 0;
    std::unique_ptr<std::recursive_mutex> ICS;
    std::unique_ptr<std::vector<THREADREG>> Q;

    VSTHREADCLASS();
    ~VSTHREADCLASS();
    void INIT() {}
    // The calling thread's number when the procedure was not running (now registered), -1
    // when it runs already (brought to the front on request), 0 for a select request (4).
    int32_t INIT(const std::string& procedure, int32_t request, uint8_t bring_to_front);
    void KILL() {}
    void KILL(const std::string& procedure, uint8_t remove);
    void POSTEVENT(int32_t event, const std::string& pattern);
    void ONGAINFOCUS(int32_t flag);
};
