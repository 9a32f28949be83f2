/*
 * Sends invoices by e-mail, either the one whose number the caller left in GLO or those tagged in
 * the invoice tag list, and marks the ones that went. Both entry points go through the same run:
 * log on to mail, open the files, build and send each message, then close and log off. The message
 * is built from the invoice in INV, its customer and the setup records, with the PDF attached or
 * the invoice written out as text. The record buffers INV, CUS, DEC, SET, SER and MM are shared
 * state, so values needed later are copied out before another step overwrites them.
 */
#include "tables/utilities/email_invoice.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/win_routine.h"
#include "data/tags/tag_files.h"
#include "platform/abc/window/process.h"
#include "platform/help/help.h"
#include "platform/mail/mail.h"
#include "platform/rt/error.h"
#include "platform/rt/file/view.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/startup.h"
#include "tables/utilities/utilities.h"

namespace tables::utilities {

namespace {

using abc::Level;
using rt::CLIP;

const char* const kCrLf = "\r\n";

// Pads with zeros to at least eight digits: 123 gives "00000123". A longer number is kept whole,
// and 16 characters hold any int32_t with its sign.
std::string eight_digits(int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", n);
    return buf;
}

bool blank(const std::string& s) { return rt::trim(s).empty(); }

// Fills on the right up to the width and never cuts: "003" at width 10 gets seven blanks, while a
// text already that long comes back unchanged.
std::string pad(const std::string& s, size_t width) { return s.size() >= width ? s : s + std::string(width - s.size(), ' '); }

// Trims first, then fills on the left, so blanks a picture put around a number do not count
// towards the width. A text too long for the width is kept whole and pushes the rest of the line
// along.
std::string right(const std::string& s, size_t width) {
    std::string t = rt::trim(s);
    return t.size() >= width ? t : std::string(width - t.size(), ' ') + t;
}

// The invoice's own money pictures, for this message only (the process-wide ones stay as they are).
struct Pictures {
    // These defaults stay in force when neither the invoice nor the setup yields a set of
    // pictures.
    std::string amount = "@n-12.2", with_symbol = "@n-12.2", line = "@n-12.2";
};

// Tries the invoice's own currency type, symbol and symbol position first, then the setup's. The
// three are taken together from one source, so an invoice's symbol is never combined with the
// setup's position.
Pictures pictures_for(const InvoiceRecord& inv, const SetUpRecord& set) {
    Pictures p;
    auto n = routines::number_pictures(CLIP(inv.DISPLAYCURRENCYTYPE), CLIP(inv.CURRENCYSYMBOL), inv.CURRENCYLOCATION != 0);
    if (!n) n = routines::number_pictures(CLIP(set.DISPLAYCURRENCYTYPE), CLIP(set.CURRENCYSYMBOL), set.CURRENCYLOCATION != 0);
    if (n) {
        p.amount = n->name[0];
        p.with_symbol = n->name[1];
        p.line = n->name[8];
    }
    return p;
}

}  // namespace

std::string invoice_pdf_name(int32_t invoice_no) { return "IN" + eight_digits(invoice_no) + ".pdf"; }

std::string invoice_pdf_path(int32_t invoice_no) {
    // The working folder is read at each call, so it must still be the one the PDF was written
    // under when the message is built.
    return (std::filesystem::current_path() / "Pdf" / invoice_pdf_name(invoice_no)).string();
}

// Builds the whole text in one string: sender, invoice number and date, address blocks, item
// lines, totals, memo. The DESCRIPTION file must already be open, as MailRun::open leaves it,
// because the item lines are read here. A null customer just leaves out the customer block.
std::string invoice_text(const InvoiceRecord& inv, const CustomerRecord* customer, const SetUpRecord& set,
                         const SetRepRecord& ser) {
    const Pictures pic = pictures_for(inv, set);
    const std::string tax_type = CLIP(set.DISPLAYTAXTYPE);
    // The tax type is compared as exact text here and below. A setup value that matches none of
    // the known names gets the non-European address order and no tax entry in the totals.
    const bool european = tax_type == "European (VAT)";
    // A rate of 0 counts as 1; otherwise an invoice stored without a rate would show zero for all
    // its amounts.
    const double rate = inv.CURRENCYRATE == 0 ? 1 : inv.CURRENCYRATE;
    // Stored amounts are converted by the rate on the way out: 10.00 at a rate of 1.5 prints as
    // 15.00. Only the taxes ask for rounding to cents before the picture is applied.
    auto money = [&](double v, bool round) {
        double x = v * rate;
        return rt::trim(rt::FORMAT(round ? rt::round_cents(x) : x, pic.amount));
    };
    std::string body;
    auto line = [&](const std::string& text) { body += text + kCrLf; };
    const std::string message = CLIP(set.EMAILINVOICEMESSAGE);

    // The setup's message goes in one place only: at the top when EMAILMESSAGELOCATION is zero,
    // otherwise after the memo at the very end.
    if (!set.EMAILMESSAGELOCATION) body += message + kCrLf + kCrLf;
    if (set.EMAILDISPLAYBUSINESSADDRESS) {
        line(CLIP(set.COMPANYNAME));
        line(CLIP(set.ADDRESS));
        if (!blank(set.ADDRESS2)) line(CLIP(set.ADDRESS2));
        if (!blank(set.ADDRESS3)) line(CLIP(set.ADDRESS3));
        if (european)
            line(CLIP(set.ZIPCODE) + " " + CLIP(set.CITY) + " " + CLIP(set.STATE) + "  " + CLIP(set.COUNTRY));
        else
            line(CLIP(set.CITY) + " " + CLIP(set.STATE) + " " + CLIP(set.ZIPCODE) + "  " + CLIP(set.COUNTRY));
        std::string phone = CLIP(ser.PHONESTRING) + " " + CLIP(set.PHONENO);
        if (!blank(set.FAXNO)) phone += " / Fax: " + CLIP(set.FAXNO);
        line(phone);
    }
    line(CLIP(inv.Quotes ? ser.QUOTESTRING : ser.INVOICESTRING) + " #: " + eight_digits(inv.InvoiceNo));
    // The date follows the picture in GLO.DATENAME; an empty one falls back to "@d02", so FORMAT
    // always has a picture to work with.
    std::string date_picture = CLIP(GLO.DATENAME);
    line(CLIP(ser.DATESTRING) + " " + rt::FORMAT(double(inv.Date), date_picture.empty() ? "@d02" : date_picture));
    line("");
    line(CLIP(ser.INGROUP1STRING) + ":");

    // Blocks of this invoice only: a missing customer gives none, never the last one's.
    if (customer) {
        routines::AddressBlock c = routines::customer_block(*customer, set, ser);
        // The customer number shares the company's line, so a customer without a company name gets
        // neither.
        if (!blank(c.company)) line(c.company + "  " + CLIP(ser.CUSTOMERNOSTRING) + CLIP(inv.CustomerNo));
        for (const std::string* s : {&c.address, &c.address2, &c.address3, &c.city, &c.name})
            if (!blank(*s)) line(*s);
    }
    if (ser.PRINTSHIPPING) {
        // The shipping address stored on the invoice is put into a temporary customer record,
        // because shipping_block takes one. That way the text shows where this invoice ships,
        // whatever address the customer's record holds now.
        CustomerRecord ship{};
        ship.SName = CLIP(inv.SName);
        ship.SCompany = CLIP(inv.SCompany);
        ship.SADDRESS = CLIP(inv.SADDRESS);
        ship.SADDRESS2 = CLIP(inv.SADDRESS2);
        ship.SAddress3 = CLIP(inv.SADDRESS3);
        ship.SCity = CLIP(inv.SCity);
        ship.SState = CLIP(inv.SState);
        ship.SZipCode = CLIP(inv.SZipCode);
        ship.SCounty = CLIP(inv.SCounty);
        ship.SCountry = CLIP(inv.SCountry);
        // The flag is set on a copy, as ser also serves the other invoices of a tagged run.
        SetRepRecord no_phone = ser;
        no_phone.NOCUSTOMERPHONENO = 1;
        routines::AddressBlock s = routines::shipping_block(ship, set, no_phone);
        if (!blank(s.company)) {
            line("");
            line(CLIP(ser.INGROUP2STRING) + ":");
            line(s.company);
        }
        for (const std::string* t : {&s.address, &s.address2, &s.address3, &s.city, &s.name})
            if (!blank(*t)) line(*t);
    }
    const std::string heading = CLIP(ser.ITNOSTRING) + std::string(20, ' ') + CLIP(ser.STOCKNOSTRING) + std::string(11, ' ') +
                                CLIP(ser.QUANTITYSTRING) + std::string(9, ' ') + CLIP(ser.AMOUNTSTRING) +
                                std::string(20, ' ') + CLIP(ser.DESCRIPTIONSTRING);
    // As long as the heading whatever the wording of the labels, and used again to close the item
    // list.
    const std::string underline(heading.size(), '_');
    line("");
    line(heading);
    line(underline);

    // The lines, in item order.
    DescriptionRecord saved = DEC;
    // With the buffer cleared, the invoice number is the only value the key search starts from;
    // leftovers of an earlier line could move the starting point.
    DEC = {};
    DEC.InvoiceNo = inv.InvoiceNo;
    rt::file::SET(DEC_InvoiceNo_Key, DEC_InvoiceNo_Key);
    for (;;) {
        rt::file::NEXT(DESCRIPTION);
        // The error is tested first, since after a failed read DEC does not hold a new line. The
        // second test ends the list at the next invoice's lines, which follow in the key.
        if (rt::ERRORCODE() || DEC.InvoiceNo != inv.InvoiceNo) break;
        char item[16];
        std::snprintf(item, sizeof item, "%03d", int(DEC.ItemNo));
        std::string stock = CLIP(DEC.StockNo);
        // For Australia the item lines show amounts with tax included; the other tax types show
        // them without.
        double amount = (tax_type == "Australia (GST)" ? DEC.AMOUNTWITHTAX : DEC.AMOUNT) * rate;
        // The amount is set right in 19 columns and followed by four blanks, which part it from
        // the description.
        std::string amount_text = pad(right(rt::FORMAT(amount, pic.line), 19), 23);
        std::string digits;
        // Only digits count, not separators, sign or symbol: "1,234.50" has six, so seven blanks
        // go in front to make 13. With 13 digits or more there are none. The cast matters because
        // isdigit is undefined for negative char values.
        for (char ch : rt::trim(amount_text))
            if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
        size_t lead = digits.size() < 13 ? 13 - digits.size() : 0;
        std::string description = CLIP(DEC.DESCRIPTION);
        if (description.size() > 200) description.resize(200);
        // Stock numbers get blanks beyond their 20 columns: one of 6 characters is followed by 14
        // more, one of 20 or longer by just four.
        line(pad(rt::SUB(item, 1, 7), 10) + pad(stock, 20) + std::string(stock.size() >= 20 ? 4 : 20 - stock.size(), ' ') +
             right(rt::FORMAT(DEC.QUANTITY, pic.line), 12) + std::string(lead, ' ') + amount_text + description);
    }
    // Gives the caller back the line it had in DEC before the loop read over it.
    DEC = saved;

    body = CLIP(body) + kCrLf + underline + kCrLf + kCrLf;
    // The totals, on one line.
    std::string totals = CLIP(ser.SUBTOTALSTRING) + "  " + money(inv.RETAIL, false) + "  ";
    // Optional entries: a zero amount is left out altogether, label included. The subtotal above
    // and the balance below are printed even when zero.
    auto item = [&](const std::string& label, double v, bool round) {
        if (v != 0) totals += label + money(v, round) + "  ";
    };
    item(CLIP(ser.DISCTOTALSTRING) + "  ", inv.TOTALDISCOUNT, false);
    item(CLIP(ser.LABORSTRING) + "  ", inv.LABOR, false);
    item(european ? "Delivery:" : "Shipping:", inv.SHIPPING, false);
    item("COD: ", inv.COD, false);
    item(CLIP(ser.PAIDSTRING) + "  ", inv.AmountPaid, false);
    // Unlike the optional entries, a tax is shown even at zero. City and county tax are tested by
    // their caller instead.
    auto tax = [&](const std::string& label, double v) { totals += label + money(v, true) + "  "; };
    if (tax_type == "Canadian (GST/PST)") {
        tax("PST: ", inv.TAX);
        tax("GST: ", inv.GST);
    } else if (european) {
        tax("VAT: ", inv.TAX);
    } else if (tax_type == "United States (TAX)") {
        if (inv.CITYTAX != 0) tax("City Tax: ", inv.CITYTAX);
        if (inv.COUNTYTAX != 0) tax("CountyTax: ", inv.COUNTYTAX);
        tax("State Tax: ", inv.TAX);
    } else if (tax_type == "International (GST)" || tax_type == "Australia (GST)") {
        tax("GST: ", inv.TAX);
    } else if (tax_type == "Canadian (HST)") {
        tax("HST: ", inv.TAX);
    }
    // A negative balance is a credit: shown without its sign, the stored balance unchanged.
    double owed = inv.AmountOwed * rate;
    // Example: a balance of -25.00 at rate 2 becomes -50.00 and prints as 50.00 behind the credit
    // label. Zero counts as due, not as credit.
    const bool credit = owed < 0;
    totals += CLIP(credit ? ser.TOTALCREDITSTRING : ser.TOTALDUESTRING) + "  " +
              rt::trim(rt::FORMAT(credit ? -owed : owed, pic.with_symbol));
    body += totals + kCrLf + CLIP(inv.Memos) + kCrLf;
    if (set.EMAILMESSAGELOCATION) body += kCrLf + message;
    return body;
}

// Fills MM and builds the mail message from it. With MAKEPDF it only names the PDF to attach and
// does not create it, so the report must have written the file beforehand. Without it,
// invoice_text reads the item lines, so the files must be open.
mail::Message invoice_message(const InvoiceRecord& inv, const std::string& to, const CustomerRecord* customer,
                              const SetUpRecord& set, const SetRepRecord& ser) {
    // The thread's message variables hold this message and nothing of an earlier one.
    MM = {};
    MM.FROM = CLIP(set.EMAILADDRESS);
    MM.TOADDRESS = CLIP(to);
    std::string subject = CLIP(set.EMAILINVOICESUBJECT);
    if (set.EMAILREPORTNO) subject += " #:" + eight_digits(inv.InvoiceNo);
    MM.SUBJECT = subject;
    mail::Message m;
    m.from = MM.FROM;
    // A blank address leaves the recipient list empty instead of adding an empty recipient.
    if (!blank(MM.TOADDRESS)) m.to.push_back(MM.TOADDRESS);
    m.subject = MM.SUBJECT;
    if (set.MAKEPDF) {
        MM.PATHNAME = invoice_pdf_path(inv.InvoiceNo);
        MM.FILENAME = invoice_pdf_name(inv.InvoiceNo);
        m.body = CLIP(set.EMAILINVOICEMESSAGE);
        m.attachments.push_back({invoice_pdf_path(inv.InvoiceNo), invoice_pdf_name(inv.InvoiceNo)});
    } else {
        m.body = invoice_text(inv, customer, set, ser);
    }
    MM.MESSAGETEXT = m.body;
    return m;
}

namespace {

// What one run needs from start to end, for one invoice or many. Call logon, open, send as often
// as needed, then close and logoff; the last two do nothing when their counterpart did not
// succeed.
struct MailRun {
    SetUpRecord set{};
    SetRepRecord ser{};
    uint32_t session = 0;
    bool files = false;

    // Each file is opened only if the one before it opened, so the flags tell exactly what to
    // undo. If SETUP fails, for example, CUSTOMER and INVOICE are closed again and nothing else
    // is.
    bool open() {
        bool ok = RELATE_INVOICE->Open() == Level::Benign;
        bool cus = ok && RELATE_CUSTOMER->Open() == Level::Benign;
        bool setup = cus && RELATE_SETUP->Open() == Level::Benign;
        bool setrep = setup && RELATE_SETREP->Open() == Level::Benign;
        bool lines = setrep && ACCESS_DESCRIPTION->Open() == Level::Benign;
        if (!lines) {
            if (setrep) RELATE_SETREP->Close();
            if (setup) RELATE_SETUP->Close();
            if (cus) RELATE_CUSTOMER->Close();
            if (ok) RELATE_INVOICE->Close();
            return false;
        }
        files = true;
        SET.RECORDNO = 1;
        // A setup record that cannot be read is replaced by a blank one, so the run goes on with
        // empty texts and switches off, not with leftovers in the buffer.
        if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) != Level::Benign) SET = {};
        SER.RECORDNO = 1;
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != Level::Benign) SER = {};
        // The run works from its own copies, so later changes to the shared buffers do not alter
        // messages halfway through.
        set = SET;
        ser = SER;
        return true;
    }
    void close() {
        if (!files) return;
        ACCESS_DESCRIPTION->Close();
        RELATE_SETREP->Close();
        RELATE_SETUP->Close();
        RELATE_CUSTOMER->Close();
        RELATE_INVOICE->Close();
        // Cleared so that a second call does not close the files twice.
        files = false;
    }
    // A session, or the reason there is none shown to the person.
    bool logon(const std::string& what) {
        int rc = mail::logon(session);
        if (rc == mail::Code::Ok) return true;
        auto texts = mail::logon_message_texts(rc);
        std::string text = what + " cannot be e-mailed.";
        // A "|" starts a new line in the message box.
        for (const auto& t : texts) text += "|" + t;
        if (!mail::last_error().empty()) text += "|" + mail::last_error();
        rt::MESSAGE(text, "E-mail Invoice", rt::Icon::Exclamation);
        // Zero stands for no session; logoff tests it and skips the call.
        session = 0;
        return false;
    }
    void logoff() {
        if (session) mail::logoff(session);
        session = 0;
    }

    // The invoice in INV to its address: sent, then marked. "" when it went, else why not.
    std::string send(const std::string& to, const CustomerRecord* customer, bool& cancelled) {
        cancelled = false;
        mail::Message m = invoice_message(INV, to, customer, set, ser);
        const bool popup = set.EMAILPOPUPMESSAGE != 0;
        mail::Result r = mail::send(session, m, mail::document_send_flags(m, popup));
        MM.MESSAGETEXT.clear();
        if (r.code == mail::Code::UserAbort) {
            // A cancelled message still returns a reason. The single run uses the flag to stay
            // quiet, while the tagged run lists the invoice as not sent and keeps its tag.
            cancelled = true;
            return "the message was cancelled";
        }
        if (r.code != mail::Code::Ok) {
            std::string why = mail::send_message_text(r.code);
            if (!r.text.empty()) why += (why.empty() ? "" : " ") + r.text;
            return why;
        }
        // Read again to mark it: only the status changes.
        int32_t no = INV.InvoiceNo;
        INV = {};
        INV.InvoiceNo = no;
        if (ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key) == Level::Benign) {
            INV.PRINTED = "E";
            if (ACCESS_INVOICE->TryUpdate() != Level::Benign)
                return "it was e-mailed, but could not be marked as e-mailed: " + rt::ERROR();
        }
        return {};
    }
};

std::string invoice_name(int32_t no) { return "Invoice #" + eight_digits(no); }

// The invoice's customer into CUS; false when there is none.
bool fetch_customer() {
    // Cleared first, so a failed lookup does not leave the previous invoice's customer in the
    // buffer.
    CUS = {};
    CUS.CustomerNo = CLIP(INV.CustomerNo);
    if (blank(CUS.CustomerNo)) return false;
    return ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
}

// Walks the tagged invoice numbers, ascending; a number no longer in the file is not met.
class InvoiceProcess : public abc::ProcessClass {
public:
    std::vector<int32_t> numbers;
    // Called once for each invoice found. It must be set before the window runs, because calling
    // an empty std::function throws.
    std::function<void()> take;

    // Takes the total for the progress display from the number list and starts again at its first
    // entry.
    void Reset() override {
        RecordsToProcess = int64_t(numbers.size());
        RecordsProcessed = 0;
        PercentProgress = 0;
        started_ = true;
        done_ = false;
        next_ = 0;
        show_progress();
    }
    // Loads the next invoice that exists into INV. With 5, 8 and 9 tagged and 8 deleted, the first
    // call loads 5, the second drops the tag of 8 and loads 9, and the third returns false.
    bool Next() override {
        while (next_ < numbers.size()) {
            INV = {};
            INV.InvoiceNo = numbers[next_++];
            if (ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key) == Level::Benign) return true;
            CLRTAG_(tags::TagInvoices, numbers[next_ - 1]);  // its invoice is gone: nothing to send again
        }
        return false;
    }
    // Reports success whatever became of the message, so one that fails does not stop the
    // remaining invoices.
    Level TakeRecord() override {
        take();
        return Level::Benign;
    }

private:
    size_t next_ = 0;
};

// Runs during static initialization, which makes both procedures known by name before they are
// called. The second is registered only if the first succeeded.
const bool registered = rt::register_procedure({"WIN:EMAILINVOICE", "", "", WIN_EMAILINVOICE}) &&
                        rt::register_procedure({"WIN:EMAILINVOICETAGGED", "", "", WIN_EMAILINVOICETAGGED});

}  // namespace

}  // namespace tables::utilities

void WIN_EMAILINVOICE() {
    using namespace tables::utilities;
    // What the caller handed over, before another thread changes it.
    const int32_t no = GLO.INVOICENO;
    const std::string to = rt::CLIP(GLO.CUSTOMEREMAILADDRESS);
    const bool own_thread = GLO.THREADNO == 0;
    tables::errors()->SetProcedureName("Win:EmailInvoice");
    MailRun run;
    // Logging on comes first: without a mail session no file is opened and the person has already
    // been told why.
    if (run.logon(invoice_name(no)) && run.open()) {
        INV = {};
        INV.InvoiceNo = no;
        if (ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key) != Level::Benign) {
            rt::MESSAGE(invoice_name(no) + " cannot be found; it was not e-mailed.", "E-mail Invoice", rt::Icon::Exclamation);
        } else {
            CustomerRecord customer{};
            bool found = fetch_customer();
            // A copy, so the customer handed to send does not depend on what CUS holds later.
            if (found) customer = CUS;
            bool cancelled = false;
            std::string why = run.send(to, found ? &customer : nullptr, cancelled);
            if (!why.empty() && !cancelled)
                rt::MESSAGE(invoice_name(no) + " was not e-mailed.|" + why, "E-mail Invoice", rt::Icon::Exclamation);
        }
    }
    // Reached on every path, also after a failed logon or open.
    run.close();
    run.logoff();
    // Only a run with GLO.THREADNO at zero resets this flag; otherwise it is left as it is.
    if (own_thread) GLO.SENDEMAIL = 0;
    GLO.TESTDATA = 0;
    MM.MESSAGETEXT.clear();
    tables::errors()->SetProcedureName();
}

// Sends the tagged invoices one by one behind a progress window. Tags are cleared as the run goes
// along, so after a cancel the invoices not yet reached are still tagged, though the closing
// message does not list them.
void WIN_EMAILINVOICETAGGED() {
    using namespace tables::utilities;
    using rt::ui::ControlKind;
    tables::errors()->SetProcedureName("Win:EmailInvoiceTagged");
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    MailRun run;
    bool tags = ACCESS_TAGFILE_->Open() == Level::Benign;
    std::vector<int32_t> numbers;
    // The numbers are collected before anything is sent, since the run removes tags from the very
    // list this loop walks. A number of 0 ends the walk.
    if (tags)
        for (int32_t n = FSTTAG_(tags::TagInvoices); n; n = NXTTAG_(tags::TagInvoices)) numbers.push_back(n);
    // Sorting also brings equal numbers together, which std::unique needs to drop duplicates; no
    // invoice is then mailed twice in a run.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::string> not_sent;
    // Stays Cancelled if the tag file, the logon or the files fail, and is what the caller then
    // finds in GLOBALRESPONSE.
    int response = abc::Response::Cancelled;
    if (tags && run.logon("The tagged invoices") && run.open()) {
        if (numbers.empty())
            rt::MESSAGE("There are no records available to process.", "No Records", rt::Icon::Exclamation);
        rt::ui::Window w("Processing Records");
        int bar = w.add(ControlKind::Progress, "?PROGRESS:THERMOMETER");
        w.add(ControlKind::String, "?PROGRESS:USERSTRING", "Processing Invoice Email");
        int pct = w.add(ControlKind::String, "?PROGRESS:PCTTEXT", "0% Completed");
        int cancel = w.add(ControlKind::Button, "?PROGRESS:CANCEL", "Cancel");
        w.set_role(cancel, rt::ui::ButtonRole::Cancel);
        w.set_timer(10);
        rt::file::View view(INVOICE);  // the process walks the tagged numbers, not this view
        abc::WindowManager wm;
        wm.SetWindow(w);
        InvoiceProcess proc;
        proc.numbers = numbers;
        proc.CancelControl = cancel;
        proc.RecordsPerCycle = 1;  // each message may wait for its compose window
        proc.take = [&] {
            // Kept now, because send clears and rereads INV before the tag is removed.
            const int32_t no = INV.InvoiceNo;
            CustomerRecord customer{};
            bool found = fetch_customer();
            if (found) customer = CUS;
            bool cancelled = false;
            // An invoice without a customer record is still tried, with no recipient and no
            // customer block.
            std::string why = run.send(found ? rt::CLIP(customer.EmailAddress) : std::string(), found ? &customer : nullptr, cancelled);
            // An invoice that went is done with; one that did not stays tagged to be sent again.
            if (why.empty()) CLRTAG_(tags::TagInvoices, no);
            else not_sent.push_back(invoice_name(no) + ": " + why);
        };
        // The list and the callback are set before the process is tied to the window. The callback
        // refers to local variables, which outlive the run because Run returns inside this block.
        proc.Init(wm, view, bar, pct, int64_t(numbers.size()));
        help::tagHTMLHelp help;
        help.Init("qvxman.chm");
        response = wm.Run();
        help.Kill();
    }
    run.close();
    run.logoff();
    // The tag file is closed only now, as both the callback and InvoiceProcess::Next clear tags
    // during the run.
    if (tags) ACCESS_TAGFILE_->Close();
    GLO.TESTDATA = 0;
    MM.MESSAGETEXT.clear();
    if (!not_sent.empty()) {
        std::string text = "These invoices were not e-mailed and stay tagged:";
        for (const auto& s : not_sent) text += "|" + s;
        rt::MESSAGE(text, "E-mail Invoice", rt::Icon::Exclamation);
    }
    tables::errors()->SetProcedureName();
    GLOBALRESPONSE = uint8_t(response);
}
