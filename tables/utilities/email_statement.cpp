// E-mail of one customer's finance statement: the PDF the statement report wrote, or the
// statement composed from the ledger, with the finance charge posted once the message went.
#include <cstdio>
#include <filesystem>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/prompts.h"
#include "data/routines/win_routine.h"
#include "domain/ledger.h"
#include "platform/abc/window/window_manager.h"
#include "platform/mail/mail.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/startup.h"
#include "data/tags/tag_files.h"
#include "tables/utilities/email_statement.h"
#include "tables/utilities/tagged_customers.h"
#include "reports/customerreports/statements.h"

namespace tables::utilities {

namespace {

using abc::Level;
using rt::CLIP;

// Both procedures here follow one path: log on to mail, open the tables in a chain, copy setup
// records 1, build a message, send it, and post the finance charge only after mail::send answers
// Ok. Without SET.MAKEPDF a period is asked for once and finance_statement composes the text, its
// charge going on to reports::book_charge; with it a PDF is attached by name and the charge booked
// is one the reports side already holds for the customer. The global records (GLO, FIN, CUS, SET,
// SER, MM) are shared buffers, which is why values are copied out before other calls can change
// them.
const char* const kCrLf = "\r\n";
const char* const kCaption = "E-mail Finance Statement";

using rt::blank;

// Trims first, then fills with blanks on the left, so that amounts line up at their right edge:
// "12.50" in a width of 15 gets ten blanks before it. A longer text comes back whole, so a row may
// grow wider but no digit is lost.
std::string right(const std::string& s, size_t width) {
    std::string t = rt::trim(s);
    return t.size() >= width ? t : std::string(width - t.size(), ' ') + t;
}

// Unlike right, this cuts what does not fit, so the columns after it keep their place.
std::string pad(const std::string& s, size_t width) { return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' '); }

// A document number in its column of ten: eight digits, or ten zeros for none.
std::string number_or_zeros(int32_t n) {
    // 123 gives "00000123" and two blanks. Eight digits are a minimum only: a ten-digit number
    // fills the column and touches the next one.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", n);
    return n ? pad(buf, 10) : std::string(10, '0');
}

}  // namespace

// One pass over the customer's FINANCE rows splits them by date into the previous balance and the
// period, and writes a text row for those of the period. The sums stay in company currency; the
// rate is applied only where an amount is formatted, so the returned charge can be posted to the
// ledger as it is.
Statement finance_statement(const CustomerRecord* customer, const std::string& customer_no, int32_t start, int32_t end,
                            const SetUpRecord& set, const SetRepRecord& ser, bool tagged) {
    Statement st;
    // These pictures stay in force when neither currency lookup below finds a set.
    std::string money = "@n-12.2", percent = "@n-12.2", line_picture = "@n-12.2";
    double rate = 1;
    std::string date_picture = CLIP(GLO.DATENAME);
    if (date_picture.empty()) date_picture = "@d02";
    // Takes three pictures of a currency's set by their position. Null changes nothing, so a
    // customer whose currency has no set keeps the setup's pictures, and failing those the
    // defaults.
    auto pictures = [&](auto n) {
        if (!n) return;
        money = n->name[0];
        percent = n->name[6];
        line_picture = n->name[8];
    };
    pictures(routines::number_pictures(CLIP(set.DISPLAYCURRENCYTYPE), CLIP(set.CURRENCYSYMBOL), set.CURRENCYLOCATION != 0));
    std::string& body = st.text;
    const std::string underline(100, '_');
    if (customer) {
        // The customer's own currency, for this statement only.
        pictures(routines::number_pictures(CLIP(customer->DisplayCurrencyType), CLIP(customer->CurrencySymbol),
                                           customer->CurrencyLocation != 0));
        // A rate of 0 would show every amount as 0, so it counts as 1. With a rate of 1.25 a
        // stored 80.00 is shown as 100.00.
        rate = customer->CurrencyRate == 0 ? 1 : customer->CurrencyRate;
        // The last name decides: when it is blank the company is used, even if a first name is
        // there.
        std::string name = !blank(customer->LName) ? CLIP(customer->FName) + " " + CLIP(customer->LName) : CLIP(customer->Company);
        std::string limit, left;
        // With a limit of 0 both texts stay empty, but their line is still written.
        if (customer->CreditLimit != 0) {
            limit = "Credit Limit: " + rt::trim(rt::FORMAT(customer->CreditLimit * rate, money));
            left = "Available Credit: " + rt::trim(rt::FORMAT(customer->CreditLeft * rate, money));
        }
        body = CLIP(set.EMAILFINANCEMESSAGE) + kCrLf + kCrLf + (tagged ? "Customer:      " : "Customer:    ") +
               rt::SUB(name, 1, 35) + "    " + (tagged ? "Customer #:    " : "Customer #:   ") + CLIP(customer->CustomerNo) +
               kCrLf + (tagged ? "Start Date:  " : "Start Date:   ") + rt::FORMAT(double(start), date_picture) +
               kCrLf + "Ending Date: " + rt::FORMAT(double(end), date_picture) + kCrLf + limit + "    " + left + kCrLf + kCrLf;
        body += kCrLf;
        body += "    Date           Inv#            CM#              Inv Tot     Amt Paid      Amt Due      Balance";
        body += kCrLf + underline + kCrLf;
    }
    domain::Balance previous, period;  // before the period; the rows of the period
    bool charged = false;
    // The scan below reads each row into FIN, so the caller's row is put aside here and restored
    // after the loop. The loop is left only by its break; a return added inside it would skip the
    // restore.
    FinanceRecord saved = FIN;
    // Cleared before the number is filled in, so that no leftover value in another key field makes
    // SET start past the customer's first rows.
    FIN = {};
    FIN.CustomerNo = CLIP(customer_no);
    rt::file::SET(FIN_CustomerNo_Key, FIN_CustomerNo_Key);
    for (;;) {
        rt::file::NEXT(FINANCE);
        // The key order runs on into the next customer, so a different number ends the loop just
        // as the end of the file does. Case is ignored in the comparison.
        if (rt::ERRORCODE() || rt::UPPER(CLIP(FIN.CustomerNo)) != rt::UPPER(CLIP(customer_no))) break;
        if (domain::is_credit_row(FIN)) continue;
        // Has to come before the test against the end date: that test skips later rows, and a
        // charge among them would go unseen and be made a second time.
        if (FIN.Date >= start && domain::is_finance_charge(FIN)) charged = true;  // a charge of this period, also one dated later
        // Rows after the period belong to the next statement, as on the printed one.
        if (FIN.Date > end) continue;
        // Earlier rows are summed but not listed; they show up only as the previous balance.
        if (FIN.Date < start) {
            previous.add(FIN);
            continue;
        }
        period.add(FIN);
        // The running balance after this row, counted from the start of the period: the previous
        // balance is not in it and joins only in the total. Rows that add 100.00 and then -40.00
        // show 100.00 and 60.00.
        const double b = period.amount();
        std::string row = pad(rt::FORMAT(double(FIN.Date), date_picture), 12) + number_or_zeros(FIN.InvoiceNo) +
                          number_or_zeros(FIN.CreditMemoNo);
        for (double v : {FIN.INVOICETOTAL, FIN.AmountPaid, FIN.AmountDue, b})
            row += right(rt::FORMAT(v * rate, CLIP(line_picture)), 15);
        body += kCrLf + CLIP(row);
    }
    FIN = saved;
    const double p = previous.amount();
    // The charge is worked out on the previous balance alone, not on the period's rows. Once the
    // ledger holds one it is 0 here, as a charge dated within the period already counts through
    // its own row.
    const double c = charged ? 0 : domain::finance_charge(p, set.FINANCECHARGE);
    // A previous 100.00, a period of -120.00 and a charge of 1.50 give -18.50, a credit; with a
    // period of 20.00 the total is 121.50, due. Rounding keeps the tiny remainders of
    // floating-point sums from deciding the sign tested next.
    const double t = rt::round_cents(p + period.amount() + c);
    // A total of exactly 0 takes the caption for an amount due. The tagged run has fixed words,
    // the single one the captions of the report setup.
    const std::string label = tagged ? std::string(t < 0 ? "Credit: " : "Balance Due: ")
                                     : CLIP(t < 0 ? ser.TOTALCREDITSTRING : ser.TOTALDUESTRING) + ": ";
    body = CLIP(body) + kCrLf + underline + kCrLf + kCrLf;
    body = CLIP(body) + "Previous Balance: " + rt::trim(rt::FORMAT(p * rate, money)) + " " + "Finance Charge: " +
           rt::trim(rt::FORMAT(c * rate, percent)) + " " + CLIP(label) + " " + rt::trim(rt::FORMAT(t * rate, money));
    st.previous = p;
    st.charge = c;
    st.total = t;
    return st;
}

namespace {

// Runs while the program loads, so the procedures can be found by name without a call from here.
const bool registered =
    rt::register_procedure({"WIN:EMAILFINANCESTATEMENT", "", "", WIN_EMAILFINANCESTATEMENT}) &&
    rt::register_procedure({"WIN:EMAILFINANCESTATEMENTTAGGED", "", "", WIN_EMAILFINANCESTATEMENTTAGGED});

// Joins the text for the code with the detail the mail layer gave, with a blank between them only
// when both are there.
std::string send_failure(const mail::Result& r) {
    std::string why = mail::send_message_text(r.code);
    if (!r.text.empty()) why += (why.empty() ? "" : " ") + r.text;
    return why;
}

}  // namespace

}  // namespace tables::utilities

// Sends one statement for the customer and address left in GLO. A failed logon ends it early,
// before a table is open; from there on each path runs down to the closings at the end.
void WIN_EMAILFINANCESTATEMENT() {
    using namespace tables::utilities;
    // What the caller handed over, before another thread changes it.
    const std::string customer_no = rt::CLIP(GLO.CUSTOMERNO);
    const std::string to = rt::CLIP(GLO.CUSTOMEREMAILADDRESS);
    const bool own_thread = GLO.THREADNO == 0;
    tables::errors()->SetProcedureName("Win:EmailFinanceStatement");
    const std::string what = "The finance statement of customer " + customer_no;
    uint32_t session = 0;
    int rc = mail::logon(session);
    if (rc != mail::Code::Ok) {
        // No message can go, so a charge waiting for this customer's mail must not stay behind to
        // be booked by a later one.
        reports::drop_mailed_charges(customer_no);
        std::string text = what + " cannot be e-mailed.";
        for (const auto& t : mail::logon_message_texts(rc)) text += "|" + t;
        if (!mail::last_error().empty()) text += "|" + mail::last_error();
        rt::MESSAGE(text, kCaption, rt::Icon::Exclamation);
        tables::errors()->SetProcedureName();
        return;
    }
    // Each flag is true only if its table and those before it opened, so setrep alone stands for
    // all four, and the closings at the end undo just what was done.
    bool cus = RELATE_CUSTOMER->Open() == Level::Benign;
    bool fin = cus && RELATE_FINANCE->Open() == Level::Benign;
    bool setup = fin && RELATE_SETUP->Open() == Level::Benign;
    bool setrep = setup && RELATE_SETREP->Open() == Level::Benign;
    if (setrep) {
        SET.RECORDNO = 1;
        // A missing setup record leaves a cleared one, with MAKEPDF off: the person is then asked
        // for a period and the text form is sent.
        if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) != Level::Benign) SET = {};
        SER.RECORDNO = 1;
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != Level::Benign) SER = {};
        const SetUpRecord set = SET;
        const SetRepRecord ser = SER;
        bool go = true;
        int32_t start = 0, end = 0;
        // The PDF has its period already, so only the composed text needs the prompt. On a cancel
        // the code falls through to the closings, with nothing sent.
        if (!set.MAKEPDF) {
            WIN_ASKFORDAY();
            go = GLOBALRESPONSE != abc::Response::Cancelled;
            start = GLO.STARTDATE;
            end = GLO.ENDDATE;
        }
        if (go) {
            MM = {};
            MM.FROM = rt::CLIP(set.EMAILADDRESS);
            MM.TOADDRESS = to;
            std::string subject = rt::CLIP(set.EMAILFINANCESUBJECT);
            if (set.EMAILREPORTNO) subject += " #:" + customer_no;
            MM.SUBJECT = subject;
            mail::Message m;
            m.from = MM.FROM;
            if (!to.empty()) m.to.push_back(to);
            m.subject = MM.SUBJECT;
            Statement st;
            if (set.MAKEPDF) {
                const std::string name = reports::statement_pdf_name(customer_no);
                std::string path = name.empty() ? std::string() : (std::filesystem::current_path() / "Pdf" / name).string();
                MM.PATHNAME = path;
                MM.FILENAME = name;
                m.body = rt::CLIP(set.EMAILFINANCEMESSAGE);
                // Added even when the path is empty: the test before sending calls front(), which
                // needs an entry, and reads the empty path as the sign that there is no file name.
                m.attachments.push_back({path, name});
            } else {
                CUS = {};
                CUS.CustomerNo = customer_no;
                // An empty number is not looked up. When no customer is found, null makes
                // finance_statement leave out the heading but still list the ledger rows.
                bool found = !customer_no.empty() && ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
                CustomerRecord customer = CUS;
                st = finance_statement(found ? &customer : nullptr, customer_no, start, end, set, ser);
                m.body = st.text;
            }
            MM.MESSAGETEXT = m.body;
            // A number that cannot name a file in the Pdf folder has no statement to attach.
            mail::Result r = set.MAKEPDF && m.attachments.front().path.empty()
                                 ? mail::Result{mail::Code::AttachmentNotFound, "The customer number cannot name a statement file.", {}}
                                 : mail::send(session, m, mail::document_send_flags(m, set.EMAILPOPUPMESSAGE != 0));
            // The person's own cancel is neither an error to report nor a reason to charge: it
            // passes both branches.
            if (r.code == mail::Code::Ok) {
                // The charge is posted once the statement that shows it went out.
                if (set.MAKEPDF) reports::book_mailed_charge(customer_no);
                else reports::book_charge(customer_no, st.charge, start, end);
            } else if (r.code != mail::Code::UserAbort) {
                rt::MESSAGE(what + " was not e-mailed.|" + send_failure(r), kCaption, rt::Icon::Exclamation);
            }
        }
    }
    if (setrep) RELATE_SETREP->Close();
    if (setup) RELATE_SETUP->Close();
    if (fin) RELATE_FINANCE->Close();
    if (cus) RELATE_CUSTOMER->Close();
    mail::logoff(session);
    reports::drop_mailed_charges(customer_no);  // a statement that did not go charges nothing
    if (own_thread) GLO.SENDEMAIL = 0;
    tables::errors()->SetProcedureName();
}

// Sends to the tagged customers over one mail session. Failures are gathered in not_sent and told
// in one box at the end, so the run does not stop for each of them.
void WIN_EMAILFINANCESTATEMENTTAGGED() {
    using namespace tables::utilities;
    tables::errors()->SetProcedureName("Win:EmailFinanceStatementTagged");
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    uint32_t session = 0;
    int rc = mail::logon(session);
    if (rc != mail::Code::Ok) {
        reports::drop_mailed_charges();
        std::string text = "The finance statements cannot be e-mailed.";
        for (const auto& t : mail::logon_message_texts(rc)) text += "|" + t;
        if (!mail::last_error().empty()) text += "|" + mail::last_error();
        rt::MESSAGE(text, kCaption, rt::Icon::Exclamation);
        tables::errors()->SetProcedureName();
        return;
    }
    int response = abc::Response::Cancelled;
    std::vector<std::string> not_sent;
    bool cus = RELATE_CUSTOMER->Open() == Level::Benign;
    bool fin = cus && RELATE_FINANCE->Open() == Level::Benign;
    bool setup = fin && RELATE_SETUP->Open() == Level::Benign;
    bool setrep = setup && RELATE_SETREP->Open() == Level::Benign;
    bool tags = setrep && ACCESS_TAGFILEPOS_->Open() == Level::Benign;
    if (tags) {
        SET.RECORDNO = 1;
        if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) != Level::Benign) SET = {};
        SER.RECORDNO = 1;
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != Level::Benign) SER = {};
        const SetUpRecord set = SET;
        const SetRepRecord ser = SER;
        bool go = true;
        int32_t start = 0, end = 0;
        if (!set.MAKEPDF) {
            // One period for the whole run; a cancelled prompt sends nothing and keeps the tags.
            WIN_ASKFORDAY();
            go = GLOBALRESPONSE != abc::Response::Cancelled;
            start = GLO.STARTDATE;
            end = GLO.ENDDATE;
        }
        if (go) {
            // Taken once before the run, as the tags of sent statements are cleared on the way;
            // the loop after the run needs the full list, including customers it did not reach.
            std::vector<std::string> customers = tagged_customers();
            if (customers.empty())
                rt::MESSAGE("There are no records available to process.", "No Records", rt::Icon::Exclamation);
            TaggedRun run = run_tagged_customers(customers, "Processing Finance Statements Email", [&] {
                // CUS holds the customer whose turn it is; the copy keeps it steady through the
                // ledger scan and the sending.
                const CustomerRecord customer = CUS;
                const std::string no = rt::CLIP(customer.CustomerNo);
                MM = {};
                MM.FROM = rt::CLIP(set.EMAILADDRESS);
                MM.TOADDRESS = rt::CLIP(customer.EmailAddress);
                std::string subject = rt::CLIP(set.EMAILFINANCESUBJECT);
                if (set.EMAILREPORTNO) subject += " #:" + no;
                MM.SUBJECT = subject;
                mail::Message m;
                m.from = MM.FROM;
                if (!rt::CLIP(customer.EmailAddress).empty()) m.to.push_back(rt::CLIP(customer.EmailAddress));
                m.subject = MM.SUBJECT;
                Statement st;
                if (set.MAKEPDF) {
                    const std::string name = reports::statement_pdf_name(no);
                    std::string path = name.empty() ? std::string() : (std::filesystem::current_path() / "Pdf" / name).string();
                    m.body = rt::CLIP(set.EMAILFINANCEMESSAGE);
                    m.attachments.push_back({path, name});
                } else {
                    st = finance_statement(&customer, no, start, end, set, ser, true);
                    m.body = st.text;
                }
                mail::Result r = set.MAKEPDF && m.attachments.front().path.empty()
                                     ? mail::Result{mail::Code::AttachmentNotFound, "The customer number cannot name a statement file.", {}}
                                     : mail::send(session, m, mail::document_send_flags(m, set.EMAILPOPUPMESSAGE != 0));
                MM.MESSAGETEXT.clear();
                // The tag goes only together with a sent message, so a second run picks up just
                // the customers still open.
                if (r.code == mail::Code::Ok) {
                    if (set.MAKEPDF) reports::book_mailed_charge(no);
                    else reports::book_charge(no, st.charge, start, end);
                    CLRTAGPOS_(tags::TagPosCustomers, no);
                } else {
                    // A cancelled message is listed too, unlike in the single procedure, because
                    // here the person needs to know which customers remain tagged.
                    not_sent.push_back("Customer " + no + ": " +
                                       (r.code == mail::Code::UserAbort ? std::string("the message was cancelled") : send_failure(r)));
                }
                // Also returned when the message did not go: that is a matter of one customer and
                // is kept in not_sent.
                return true;
            });
            response = run.response;
            // The statements that did not go, a cancel's among them, charge nothing.
            for (const std::string& no : customers) reports::drop_mailed_charges(no);
        }
    }
    if (!tags) reports::drop_mailed_charges();  // nothing could go
    if (tags) ACCESS_TAGFILEPOS_->Close();
    if (setrep) RELATE_SETREP->Close();
    if (setup) RELATE_SETUP->Close();
    if (fin) RELATE_FINANCE->Close();
    if (cus) RELATE_CUSTOMER->Close();
    mail::logoff(session);
    // Shown after the tables are closed and the session has ended, so that an unanswered box holds
    // neither.
    if (!not_sent.empty()) {
        std::string text = "These statements were not e-mailed and their customers stay tagged:";
        for (const auto& s : not_sent) text += "|" + s;
        rt::MESSAGE(text, kCaption, rt::Icon::Exclamation);
    }
    tables::errors()->SetProcedureName();
    // Set last, from the local variable, because the period prompt uses GLOBALRESPONSE for its own
    // answer.
    GLOBALRESPONSE = uint8_t(response);
}
