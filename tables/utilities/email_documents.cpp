// E-mail of the three document kinds: the message of one document and the runs that send one
// or the tagged ones, over each kind's declaration (mail_kinds.h).
#include "tables/utilities/email_documents.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/handover.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "platform/abc/data/write.h"
#include "platform/mail/mail.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/list_process.h"
#include "tables/frame/startup.h"
#include "tables/utilities/mail_kinds.h"
#include "tables/utilities/utilities.h"

namespace tables::utilities {

namespace {

using abc::Level;
using data::DocumentKindId;
using rt::blank;
using rt::CLIP;

std::string eight_digits(int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", n);
    return buf;
}

std::string document_name(const MailKind& k, int32_t no) { return std::string(k.kind.name) + " #" + eight_digits(no); }

// The message of the document to `to`, by SET.MAKEPDF, in this thread's message variables.
mail::Message document_message(const DocumentData& doc, const std::string& to, const CustomerRecord* customer,
                               const SetUpRecord& set, const SetRepRecord& ser, bool tagged) {
    const MailKind& k = mail_kind(doc.kind);
    // Nothing of an earlier message of the thread goes along.
    MM = {};
    MM.FROM = CLIP(set.EMAILADDRESS);
    MM.TOADDRESS = CLIP(to);
    std::string subject = CLIP(set.*k.subject);
    if (set.EMAILREPORTNO) subject += " #:" + eight_digits(doc.number);
    MM.SUBJECT = subject;
    mail::Message m;
    m.from = MM.FROM;
    if (!blank(MM.TOADDRESS)) m.to.push_back(MM.TOADDRESS);
    m.subject = MM.SUBJECT;
    if (set.MAKEPDF) {
        // The whole path is attached: the 80 characters the variable keeps would cut a long one.
        std::string path = document_pdf_path(k.kind, doc.number), name = data::pdf_file_name(k.kind, doc.number);
        MM.PATHNAME = path;
        MM.FILENAME = name;
        m.body = CLIP(set.*k.message);
        m.attachments.push_back({path, name});
    } else {
        m.body = document_text(doc, customer, set, ser, tagged);
    }
    MM.MESSAGETEXT = m.body;
    return m;
}

struct MailRun {
    const MailKind& k;
    SetUpRecord set{};
    SetRepRecord ser{};
    uint32_t session = 0;
    bool files = false;

    explicit MailRun(const MailKind& kind) : k(kind) {}

    bool open() {
        bool doc = data::relate(k.kind.file)->Open() == Level::Benign;
        bool cus = doc && RELATE_CUSTOMER->Open() == Level::Benign;
        bool setup = cus && RELATE_SETUP->Open() == Level::Benign;
        bool setrep = setup && RELATE_SETREP->Open() == Level::Benign;
        bool lines = setrep && data::access(k.kind.lines)->Open() == Level::Benign;
        bool party = lines && (!vendor() || RELATE_VENDOR->Open() == Level::Benign);
        if (!party) {
            if (lines) data::access(k.kind.lines)->Close();
            if (setrep) RELATE_SETREP->Close();
            if (setup) RELATE_SETUP->Close();
            if (cus) RELATE_CUSTOMER->Close();
            if (doc) data::relate(k.kind.file)->Close();
            return false;
        }
        files = true;
        SET.RECORDNO = 1;
        if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) != Level::Benign) SET = {};
        SER.RECORDNO = 1;
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != Level::Benign) SER = {};
        set = SET;
        ser = SER;
        return true;
    }
    void close() {
        if (!files) return;
        if (vendor()) RELATE_VENDOR->Close();
        data::access(k.kind.lines)->Close();
        RELATE_SETREP->Close();
        RELATE_SETUP->Close();
        RELATE_CUSTOMER->Close();
        data::relate(k.kind.file)->Close();
        files = false;
    }
    // A vendor's document also reads its vendor.
    bool vendor() const { return k.kind.party == data::Party::Vendor; }
    // A session, or the reason there is none shown to the person.
    bool logon(const std::string& what) {
        int rc = mail::logon(session);
        if (rc == mail::Code::Ok) return true;
        std::string text = what + " cannot be e-mailed.";
        for (const auto& t : mail::logon_message_texts(rc)) text += "|" + t;
        if (!mail::last_error().empty()) text += "|" + mail::last_error();
        rt::MESSAGE(text, k.caption, rt::Icon::Exclamation);
        session = 0;
        return false;
    }
    void logoff() {
        if (session) mail::logoff(session);
        session = 0;
    }

    // What became of one message: sent (or written to the outbox, into `file`), and why not, or
    // why the document could not be marked.
    struct Outcome {
        bool sent = false, cancelled = false;
        std::string why, file;
    };

    // The document in its buffer to `to`: sent, then marked.
    Outcome send(const std::string& to, const CustomerRecord* customer, bool tagged) {
        Outcome out;
        const DocumentData doc = k.data();
        mail::Message m = document_message(doc, to, customer, set, ser, tagged);
        mail::Result r = mail::send(session, m, mail::document_send_flags(m, set.EMAILPOPUPMESSAGE != 0));
        MM.MESSAGETEXT.clear();
        if (r.code == mail::Code::UserAbort) {
            out.cancelled = true;
            out.why = "the message was cancelled";
            return out;
        }
        if (r.code != mail::Code::Ok) {
            out.why = mail::send_message_text(r.code);
            if (!r.text.empty()) out.why += (out.why.empty() ? "" : " ") + r.text;
            return out;
        }
        out.sent = true;
        out.file = r.file;
        // Read again to mark it: only the status changes.
        if (k.fetch(doc.number)) {
            k.mark();
            if (data::access(k.kind.file)->TryUpdate() != Level::Benign) out.why = rt::ERROR();
        }
        return out;
    }
};

// Where a message went when no mail server is set: the outbox file, said to the clerk.
std::string outbox_note(const std::string& file) {
    return "No mail server is set up: the message was written to the outbox as|" + file;
}

// The customer numbered `no` into CUS; false when there is none.
bool fetch_customer(const std::string& no) {
    CUS = {};
    CUS.CustomerNo = CLIP(no);
    if (blank(CUS.CustomerNo)) return false;
    return ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
}

// Walks the tagged document numbers, ascending; a number no longer in the file is not met.
class DocumentProcess : public ListProcess<int32_t> {
public:
    const MailKind* k = nullptr;
    std::function<void()> take;

    bool Fetch(const int32_t& no) override { return k->fetch(no); }
    void Missing(const int32_t& no) override { CLRTAG_(k->kind.tag_list, no); }  // gone: nothing to send again
    Level TakeRecord() override {
        take();
        return Level::Benign;
    }
};

void email_one(const MailKind& k, int32_t no, const std::string& to, bool own_thread, const char* procedure) {
    tables::errors()->SetProcedureName(procedure);
    MailRun run(k);
    if (run.logon(document_name(k, no)) && run.open()) {
        if (!k.fetch(no)) {
            rt::MESSAGE(document_name(k, no) + " cannot be found; it was not e-mailed.", k.caption, rt::Icon::Exclamation);
        } else {
            const DocumentData doc = k.data();
            CustomerRecord customer{};
            bool found = fetch_customer(doc.customer_no);
            if (found) customer = CUS;
            k.fetch(no);  // the buffer as the document is stored
            const auto out = run.send(to, found ? &customer : nullptr, false);
            if (!out.sent && !out.cancelled)
                rt::MESSAGE(document_name(k, no) + " was not e-mailed.|" + out.why, k.caption, rt::Icon::Exclamation);
            else if (out.sent && !out.why.empty())
                rt::MESSAGE(document_name(k, no) + " was e-mailed, but could not be marked as e-mailed.|" + out.why,
                            k.caption, rt::Icon::Exclamation);
            else if (out.sent && !out.file.empty())
                rt::MESSAGE(outbox_note(out.file), k.caption, rt::Icon::Asterisk);
        }
    }
    run.close();
    run.logoff();
    if (own_thread) GLO.SENDEMAIL = 0;
    GLO.TESTDATA = 0;
    MM.MESSAGETEXT.clear();
    tables::errors()->SetProcedureName();
}

void email_tagged(const MailKind& k, const char* procedure, const char* user_text) {
    tables::errors()->SetProcedureName(procedure);
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    MailRun run(k);
    bool tags = ACCESS_TAGFILE_->Open() == Level::Benign;
    std::vector<int32_t> numbers;
    if (tags)
        for (int32_t n = FSTTAG_(k.kind.tag_list); n; n = NXTTAG_(k.kind.tag_list)) numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::string> not_sent, not_marked;
    int written = 0;
    std::string outbox_file;
    int response = abc::Response::Cancelled;
    if (tags && run.logon("The tagged documents") && run.open()) {
        if (numbers.empty())
            rt::MESSAGE("There are no records available to process.", "No Records", rt::Icon::Exclamation);
        DocumentProcess proc;
        proc.k = &k;
        proc.keys = numbers;
        proc.take = [&] {
            const DocumentData doc = k.data();
            CustomerRecord customer{};
            bool found = fetch_customer(doc.customer_no);
            if (found) customer = CUS;
            k.fetch(doc.number);
            const auto out = run.send(found ? CLIP(customer.EmailAddress) : std::string(), found ? &customer : nullptr, true);
            // A document that went is done with; one that did not stays tagged to be sent again.
            if (out.sent && out.why.empty()) CLRTAG_(k.kind.tag_list, doc.number);
            else if (out.sent) not_marked.push_back(document_name(k, doc.number) + ": " + out.why);
            else not_sent.push_back(document_name(k, doc.number) + ": " + out.why);
            if (out.sent && !out.file.empty()) {
                ++written;
                outbox_file = out.file;
            }
        };
        // One a tick: each message may wait for its compose window.
        response = run_list_process(proc, data::access(k.kind.file)->file(), user_text, 1);
    }
    run.close();
    run.logoff();
    if (tags) ACCESS_TAGFILE_->Close();
    GLO.TESTDATA = 0;
    MM.MESSAGETEXT.clear();
    if (written > 0) {
        const std::string folder = std::filesystem::path(outbox_file).parent_path().string();
        rt::MESSAGE("No mail server is set up: " + std::to_string(written) + (written == 1 ? " message was" : " messages were") +
                        " written to the outbox folder|" + folder,
                    k.caption, rt::Icon::Asterisk);
    }
    if (!not_sent.empty()) {
        std::string text = std::string("These documents were not e-mailed and stay tagged:");
        for (const auto& s : not_sent) text += "|" + s;
        rt::MESSAGE(text, k.caption, rt::Icon::Exclamation);
    }
    if (!not_marked.empty()) {
        std::string text = std::string("These documents were e-mailed, but could not be marked as e-mailed; they stay tagged:");
        for (const auto& s : not_marked) text += "|" + s;
        rt::MESSAGE(text, k.caption, rt::Icon::Exclamation);
    }
    tables::errors()->SetProcedureName();
    GLOBALRESPONSE = uint8_t(response);
}

const bool registered = rt::register_procedure({"WIN:EMAILINVOICE", "", "", WIN_EMAILINVOICE}) &&
                        rt::register_procedure({"WIN:EMAILINVOICETAGGED", "", "", WIN_EMAILINVOICETAGGED}) &&
                        rt::register_procedure({"WIN:EMAILCREDITMEMO", "", "", WIN_EMAILCREDITMEMO}) &&
                        rt::register_procedure({"WIN:EMAILCREDITMEMOTAGGED", "", "", WIN_EMAILCREDITMEMOTAGGED}) &&
                        rt::register_procedure({"WIN:EMAILPURCHASEORDER", "", "", WIN_EMAILPURCHASEORDER});

// One document, to the address its caller handed over with its number (the customer's or the
// vendor's), both read at once, before another thread changes them.
void email_handed(DocumentKindId id, const char* procedure) {
    const MailKind& k = mail_kind(id);
    const bool vendor = k.kind.party == data::Party::Vendor;
    email_one(k, data::handed_document(k.kind.handed), CLIP(vendor ? GLO.VENDOREMAILADDRESS : GLO.CUSTOMEREMAILADDRESS),
              GLO.THREADNO == 0, procedure);
}

}  // namespace

}  // namespace tables::utilities

void WIN_EMAILINVOICE() { tables::utilities::email_handed(data::DocumentKindId::Invoice, "Win:EmailInvoice"); }

void WIN_EMAILCREDITMEMO() { tables::utilities::email_handed(data::DocumentKindId::CreditMemo, "Win:EmailCreditMemo"); }

// The purchase order browse calls it on its own thread: the buffers it uses are given back.
void WIN_EMAILPURCHASEORDER() {
    abc::KeptBuffers keep{PUR, CUS, SET, SER};
    tables::utilities::email_handed(data::DocumentKindId::PurchaseOrder, "Win:EmailPurchaseOrder");
}

void WIN_EMAILINVOICETAGGED() {
    using namespace tables::utilities;
    email_tagged(mail_kind(data::DocumentKindId::Invoice), "Win:EmailInvoiceTagged", "Processing Invoice Email");
}

void WIN_EMAILCREDITMEMOTAGGED() {
    using namespace tables::utilities;
    email_tagged(mail_kind(data::DocumentKindId::CreditMemo), "Win:EmailCreditMemoTagged", "Processing Credit Memo Email");
}
