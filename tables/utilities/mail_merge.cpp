// The mail merge: the tagged customers into the comma-delimited merge file, then the choice of a
// form letter, which opens in the word processor of the report setup.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "platform/abc/window/window_manager.h"
#include "platform/help/help.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/startup.h"
#include "tables/utilities/tagged_customers.h"
#include "tables/utilities/utilities.h"

// WIN_MAILMERGE empties MERGE, writes a header row and one row for each customer handed over by
// run_tagged_customers, and closes its tables before it starts WIN_SELECTDOCUMENT on a thread of
// its own. That procedure runs the SelectDocument window, which stores the chosen letter in SER
// and, once closed, starts the word processor as a separate process. The two halves share no
// variables of this code, only the finished merge file, so the second must not start until the
// first has flushed and closed it.
extern char** environ;

namespace tables::utilities {

namespace {

using abc::Level;
using rt::ui::ControlKind;
namespace fs = rt::file;

// The header line: the column names, the two money columns 0.
void fill_header() {
    // The names go through the same record as the data, so each is bound by the width of its
    // column.
    MER = {};
    MER.CUSTOMERNO = "CustomerNo";
    MER.CUSTOMER = "Customer";
    MER.ADDRESS = "Address";
    MER.ADDRESS2 = "Address2";
    MER.ADDRESS3 = "Address3";
    MER.CITY = "City";
    MER.STATE = "Sta";  // the column holds three characters
    MER.COUNTY = "County";
    MER.COUNTRY = "Country";
    MER.ZIPCODE = "ZipCode";
    MER.PHONENO = "PhoneNo";
    MER.PHONENO2 = "PhoneNO2";
    MER.FAXNO = "FaxNo";
    MER.ATTN = "ATTN";
}

// A customer's billing address and figures; the company column stays blank.
void fill_customer() {
    // Clearing first keeps the header's or the previous customer's text out of columns that are
    // not assigned below.
    MER = {};
    MER.CUSTOMERNO = rt::CLIP(CUS.CustomerNo);
    MER.CUSTOMER = rt::CLIP(CUS.Customer);
    MER.ADDRESS = rt::CLIP(CUS.Address);
    MER.ADDRESS2 = rt::CLIP(CUS.Address2);
    MER.ADDRESS3 = rt::CLIP(CUS.ADDRESS3);
    MER.CITY = rt::CLIP(CUS.City);
    MER.STATE = rt::CLIP(CUS.State);
    MER.COUNTY = rt::CLIP(CUS.County);
    MER.COUNTRY = rt::CLIP(CUS.Country);
    MER.ZIPCODE = rt::CLIP(CUS.ZipCode);
    MER.PHONENO = rt::CLIP(CUS.PhoneNo);
    MER.PHONENO2 = rt::CLIP(CUS.PhoneNo2);
    MER.FAXNO = rt::CLIP(CUS.FAXNO);
    MER.ATTN = rt::CLIP(CUS.ATTN);
    // Both figures go out as stored, with no currency rate applied.
    MER.BALANCE = CUS.Balance;
    MER.CREDITLIMIT = CUS.CreditLimit;
}

// Writes MER as the next row. SetErrors picks up the file error before ThrowFile reports it. The
// result is also the answer of the run's callback, where false marks a row that could not be
// written.
bool add_line() {
    fs::ADD(MERGE);
    if (!rt::ERRORCODE()) return true;
    ACCESS_MERGE->Errors()->SetErrors();
    ACCESS_MERGE->ThrowFile(abc::Msg::AddFailed, MERGE.name());
    return false;
}

// Starts the program with the letter as its one argument (no shell, so blanks and quotes in
// either are taken as they stand) and returns at once; "" when it runs, else why not.
std::string run_program(const std::string& program, const std::string& letter) {
    // A path is tested up front because posix_spawnp may report success although the program
    // cannot be executed, the child then just ending with status 127. A bare name has no slash and
    // is left to the search along PATH.
    if (program.find('/') != std::string::npos && ::access(program.c_str(), X_OK) != 0)
        return std::strerror(errno);
    std::vector<std::string> args = {program, letter};
    // The pointers lead into the strings of args, which must therefore not change or go away
    // before the spawn; the list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawnp returns its error number and does not promise to set errno, so rc is what gets
    // translated.
    if (rc != 0) return std::strerror(rc);
    // Reaped in the background: the word processor stays open as long as the person likes.
    std::thread([pid] {
        int status = 0;
        // Waits again when a signal interrupts the call. Without this wait the ended word
        // processor would stay in the process table as a zombie for as long as this program runs.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

// The window for choosing a form letter. Init opens the setup tables and preselects the remembered
// letter, TakeAccepted checks and stores the choice, and Kill starts the word processor if the
// response is Completed.
class SelectDocument : public abc::WindowManager {
public:
    SelectDocument() : win_("Document List...") {}

    int Execute() {
        auto& w = win_;
        w.add(ControlKind::String, "?SELECTTEXT", "Select Document to Merge:");
        int list = w.add(ControlKind::DropList, "?SER:MAILMERGEDOCUMENT");
        w.from(list, kFormLetters);
        // Ties the list to document_: the value set in Init is the one shown, and update() brings
        // the person's choice back into it.
        w.use(list, document_);
        int ok = w.add(ControlKind::Button, "?OK", "OK");
        w.set_icon(ok, "XPACCEPT4.ICO");
        w.set_role(ok, rt::ui::ButtonRole::Ok);
        w.set_default(ok);
        int cancel = w.add(ControlKind::Button, "?CANCEL", "Cancel");
        w.set_icon(cancel, "XPCANCEL2.ICO");
        w.set_role(cancel, rt::ui::ButtonRole::Cancel);
        SetWindow(w);
        return Run();
    }

protected:
    // Each flag is set right after its step has worked, so Kill undoes only what was done when a
    // later step fails.
    Level Init() override {
        errors()->SetProcedureName("Win:SelectDocument");
        named_ = true;
        Errors = errors();
        Request = GLOBALREQUEST;
        // Cleared once it is copied, so that a procedure called from here does not take this
        // request for its own.
        GLOBALREQUEST = 0;
        GLOBALRESPONSE = 0;
        if (Level l = WindowManager::Init(); l != Level::Benign) return l;
        if (RELATE_SETREP->Open() != Level::Benign) return Level::Notify;
        setrep_open_ = true;
        if (RELATE_SETUP->Open() != Level::Benign) return Level::Notify;
        setup_open_ = true;
        SER.RECORDNO = 1;
        setrep_found_ = ACCESS_SETREP->TryFetch(SER_RecordNo_Key) == Level::Benign;
        document_ = rt::CLIP(SER.MAILMERGEDOCUMENT);
        SET.RECORDNO = 1;
        bool setup = ACCESS_SETUP->TryFetch(SET_RecordNo_Key) == Level::Benign;
        FirstField = win_.feq("?SER:MAILMERGEDOCUMENT");
        AddItem(win_.feq("?CANCEL"), abc::Response::Cancelled);
        Open();
        // A colour of 0 leaves the window's normal background.
        if (setup && SET.COLOR) win_.set_background(0, SET.COLOR);
        return Level::Benign;
    }

    // Notify is returned for OK in each case; what tells success apart is SetResponse. After an
    // empty choice or a failed update the response is not set, so the person can try again.
    Level TakeAccepted() override {
        if (win_.field() == win_.feq("?OK")) {
            win_.update();
            if (document_.empty()) {
                rt::MESSAGE("Please choose a document to merge.", "Document List...", rt::Icon::Exclamation);
                return Level::Notify;
            }
            if (!store_choice()) return Level::Notify;
            SetResponse(abc::Response::Completed);
            return Level::Notify;
        }
        return WindowManager::TakeAccepted();
    }

    // The letter is opened after the window's own ending, but before the tables close and while
    // SER still holds the record read by store_choice, whose program path open_letter needs.
    Level Kill() override {
        Level l = WindowManager::Kill();
        if (Response == abc::Response::Completed) open_letter();
        if (setup_open_) RELATE_SETUP->Close();
        if (setrep_open_) RELATE_SETREP->Close();
        setup_open_ = setrep_open_ = false;
        if (named_) errors()->SetProcedureName();
        named_ = false;
        return l;
    }

private:
    // The chosen letter is remembered in report setup record 1 (read again so that a change
    // made meanwhile on another station is kept).
    bool store_choice() {
        SER.RECORDNO = 1;
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != Level::Benign) {
            // No report setup yet: the letter still opens, nothing is remembered.
            setrep_found_ = false;
            SER.MAILMERGEDOCUMENT = document_;
            return true;
        }
        setrep_found_ = true;
        // Set after the fetch, which overwrites SER and would put the old letter back.
        SER.MAILMERGEDOCUMENT = document_;
        return ACCESS_SETREP->Update() == Level::Benign;
    }

    void open_letter() {
        const std::string program = rt::CLIP(SER.MAILMERGEPROGRAMPATH);
        if (program.empty()) {
            rt::MESSAGE("No word processor is set for the mail merge.|Choose one in the Report Setup.",
                        "Document List...", rt::Icon::Exclamation);
            return;
        }
        // An absolute path does not depend on the folder the word processor works in. A choice of
        // "Welcome" becomes letters/Welcome.doc under the current folder.
        std::string letter = (std::filesystem::absolute("letters") / (document_ + ".doc")).string();
        std::string why = run_program(program, letter);
        if (!why.empty())
            rt::MESSAGE("The word processor \"" + program + "\" cannot be started: " + why + ".", "Document List...",
                        rt::Icon::Exclamation);
    }

    rt::ui::Window win_;
    std::string document_;
    bool named_ = false, setrep_open_ = false, setup_open_ = false, setrep_found_ = false;
};

const bool registered = rt::register_procedure({"WIN:MAILMERGE", "", "", WIN_MAILMERGE}) &&
                        rt::register_procedure({"WIN:SELECTDOCUMENT", "", "", WIN_SELECTDOCUMENT});

}  // namespace

}  // namespace tables::utilities

// Builds the merge file. Each flag is true only if the tables before it opened as well, so tags
// stands for all four and the closings can go in reverse.
void WIN_MAILMERGE() {
    using namespace tables::utilities;
    tables::errors()->SetProcedureName("Win:MailMerge");
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    int response = abc::Response::Cancelled;
    bool ready = false;  // the merge file is whole: the letters may use it
    bool merge = ACCESS_MERGE->Open() == Level::Benign;
    bool setup = merge && RELATE_SETUP->Open() == Level::Benign;
    bool customers = setup && RELATE_CUSTOMER->Open() == Level::Benign;
    bool tags = customers && ACCESS_TAGFILEPOS_->Open() == Level::Benign;
    if (tags) {
        std::vector<std::string> numbers = tagged_customers();
        // Rows of an earlier merge must go first, or the new header would end up below them.
        fs::EMPTY(MERGE);
        bool written = !rt::ERRORCODE();
        if (!written) {
            ACCESS_MERGE->Errors()->SetErrors();
            ACCESS_MERGE->ThrowFile(abc::Msg::AddFailed, MERGE.name());
        } else {
            fill_header();
            written = add_line();
        }
        if (written) {
            // An empty tag list is told to the person but does not end the procedure: the file
            // then holds just its header row.
            if (numbers.empty())
                rt::MESSAGE("There are no records available to process.", "No Records", rt::Icon::Exclamation);
            TaggedRun run = run_tagged_customers(numbers, "Processing Mail Merge", [] {
                fill_customer();
                return add_line();
            });
            // A write failure counts as cancelled whatever the run itself answered.
            response = run.failed ? abc::Response::Cancelled : run.response;
            // Brings the rows out to the file before ready lets another program read it.
            fs::FLUSH(MERGE);
            // The run uses the tags up, also when cancelled; a file that could not be written keeps them.
            if (!run.failed) NEWTAGPOS_(tags::TagPosCustomers);
            ready = !run.failed;
        }
    }
    if (tags) ACCESS_TAGFILEPOS_->Close();
    if (customers) RELATE_CUSTOMER->Close();
    if (setup) RELATE_SETUP->Close();
    if (merge) ACCESS_MERGE->Close();
    tables::errors()->SetProcedureName();
    GLOBALRESPONSE = uint8_t(response);
    // Comes after the closings and GLOBALRESPONSE, so the new thread finds the merge file complete
    // and released. A file that could not be written offers no letters.
    if (ready) rt::START(WIN_SELECTDOCUMENT, 25000);
}

void WIN_SELECTDOCUMENT() {
    tables::utilities::SelectDocument w;
    GLOBALRESPONSE = uint8_t(w.Execute());
}
