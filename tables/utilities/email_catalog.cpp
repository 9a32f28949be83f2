// The catalog to every tagged customer: the catalog PDF a price sheet wrote, or a text price list
// of the stock in the customer's currency.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/tax/tax_system.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/win_routine.h"
#include "data/tags/tag_files.h"
#include "platform/abc/window/window_manager.h"
#include "platform/mail/mail.h"
#include "platform/rt/error.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/startup.h"
#include "tables/utilities/email_catalog.h"
#include "tables/utilities/tagged_customers.h"

namespace tables::utilities {

namespace {

using abc::Level;
using rt::CLIP;

const char* const kCrLf = "\r\n";
const char* const kCaption = "E-mail Catalog";

// Never cuts, so an overlong text pushes the columns after it to the right.
std::string pad(const std::string& s, size_t width) { return s.size() >= width ? s : s + std::string(width - s.size(), ' '); }

std::string right(const std::string& s, size_t width) {
    std::string t = rt::trim(s);
    return t.size() >= width ? t : std::string(width - t.size(), ' ') + t;
}

// The value itself is not read; initialising it is what registers the procedure under its name
// when the program's static objects are set up.
const bool registered =
    rt::register_procedure({"WIN:EMAILCUSTOMERCATALOGTAGGED", "", "", WIN_EMAILCUSTOMERCATALOGTAGGED});

}  // namespace

// Reads the stock through the global STO record, so the STOCK file has to be open before the call.
std::string catalog_text(const CustomerRecord& customer, const SetUpRecord& set, const SetRepRecord& ser) {
    std::string picture = "@n-12.2";
    auto n = routines::number_pictures(CLIP(customer.DisplayCurrencyType), CLIP(customer.CurrencySymbol),
                                       customer.CurrencyLocation != 0);
    // The customer's currency comes first, then the setup's; if neither gives pictures, the plain
    // default above stays.
    if (!n) n = routines::number_pictures(CLIP(set.DISPLAYCURRENCYTYPE), CLIP(set.CURRENCYSYMBOL), set.CURRENCYLOCATION != 0);
    if (n) picture = CLIP(n->name[8]);
    // A rate of 0 means no conversion.
    const double rate = customer.CurrencyRate == 0 ? 1 : customer.CurrencyRate;
    const bool australia = data::tax_system(set.DISPLAYTAXTYPE) == data::TaxSystem::Australia;

    std::string body = CLIP(set.EMAILCATALOGEMESSAGE) + kCrLf + kCrLf;
    const std::string heading = CLIP(ser.ITNOSTRING) + std::string(21, ' ') + CLIP(ser.STOCKNOSTRING) + std::string(18, ' ') +
                                CLIP(ser.PRICESTRING) + std::string(27, ' ') + CLIP(ser.DESCRIPTIONSTRING);
    // Clipped first, so an empty last caption does not draw the underline on beneath trailing
    // blanks.
    const std::string underline(CLIP(heading).size(), '_');
    body += kCrLf + heading + kCrLf + underline + kCrLf;
    StockRecord saved = STO;
    int counter = 0;
    rt::file::SET(STO_StockNo_Key);
    // The read sits in the loop's step, so the continue below still moves on to the next record.
    for (rt::file::NEXT(STOCK); !rt::ERRORCODE(); rt::file::NEXT(STOCK)) {
        // Compares the quantity in stock with zero. Skipped items do not advance the counter, so
        // the printed numbers run without gaps.
        if (ser.PRINTITEMSABOVEMIN && STO.AmountInStock <= 0) continue;
        char number[16];
        std::snprintf(number, sizeof number, "%03d", ++counter);
        const std::string stock = CLIP(STO.StockNo);
        // The tax rate is a fraction: a retail price of 100 at 0.1 is listed as 110. Conversion to
        // the customer's currency follows.
        double price = australia ? STO.Retail + STO.Retail * set.CUSTOMERTAXRATE : STO.Retail;
        std::string price_text = right(rt::FORMAT(price * rate, picture), 19);
        std::string figure;
        for (char c : rt::trim(price_text))
            if (std::isdigit(static_cast<unsigned char>(c))) figure += c;
        std::string description = CLIP(set.USESHORTDESCRIPTION ? STO.ShortDescription : STO.Description);
        if (description.size() > 200) description.resize(200);
        // Short figures get more space in front: "110.00" has five digits and gets 8 spaces. The
        // price is then padded to 23 columns ahead of the description.
        body += kCrLf + pad(number, 10) + pad(stock, 20) + std::string(stock.size() >= 20 ? 4 : 20 - stock.size(), ' ') +
                std::string(figure.size() < 13 ? 13 - figure.size() : 0, ' ') + pad(price_text, 23) + description;
    }
    // Puts back the record that was in the buffer; the file's read position is not restored.
    STO = saved;
    return CLIP(body) + kCrLf + underline + kCrLf + kCrLf;
}

}  // namespace tables::utilities

void WIN_EMAILCUSTOMERCATALOGTAGGED() {
    using namespace tables::utilities;
    tables::errors()->SetProcedureName("Win:EmailCustomerCatalogTagged");
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    uint32_t session = 0;
    // Logging on comes before any file is opened, so a failure here has only the procedure name to
    // reset before returning.
    int rc = mail::logon(session);
    if (rc != mail::Code::Ok) {
        std::string text = "The catalog cannot be e-mailed.";
        // In a message text "|" starts a new line.
        for (const auto& t : mail::logon_message_texts(rc)) text += "|" + t;
        if (!mail::last_error().empty()) text += "|" + mail::last_error();
        rt::MESSAGE(text, kCaption, rt::Icon::Exclamation);
        tables::errors()->SetProcedureName();
        return;
    }
    // Stays Cancelled if one of the files does not open, as the run is then skipped.
    int response = abc::Response::Cancelled;
    std::vector<std::string> not_sent;
    // Each file is opened only if the one before it was, so each flag tells whether its own file
    // needs closing below.
    bool cus = RELATE_CUSTOMER->Open() == Level::Benign;
    bool stock = cus && RELATE_STOCK->Open() == Level::Benign;
    bool setup = stock && RELATE_SETUP->Open() == Level::Benign;
    bool setrep = setup && RELATE_SETREP->Open() == Level::Benign;
    bool tags = setrep && ACCESS_TAGFILEPOS_->Open() == Level::Benign;
    if (tags) {
        SET.RECORDNO = 1;
        // A missing settings record is replaced by an empty one, so values left from an earlier
        // read are not used.
        if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) != Level::Benign) SET = {};
        SER.RECORDNO = 1;
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != Level::Benign) SER = {};
        // Copies, so that the settings stay the same for every customer whatever happens to the
        // global records during the run.
        const SetUpRecord set = SET;
        const SetRepRecord ser = SER;
        std::vector<std::string> customers = tagged_customers();
        // The run below is still called with the empty list and supplies the response.
        if (customers.empty())
            rt::MESSAGE("There are no records available to process.", "No Records", rt::Icon::Exclamation);
        TaggedRun run = run_tagged_customers(customers, "Processing Customer Catalogs", [&] {
            // Relies on CUS holding the customer whose turn it is.
            const CustomerRecord customer = CUS;
            const std::string no = rt::CLIP(customer.CustomerNo);
            MM = {};
            MM.FROM = rt::CLIP(set.EMAILADDRESS);
            MM.TOADDRESS = rt::CLIP(customer.EmailAddress);
            MM.SUBJECT = rt::CLIP(set.EMAILCATALOGESUBJECT);
            mail::Message m;
            m.from = MM.FROM;
            // A blank address adds no recipient at all instead of an empty one.
            if (!rt::CLIP(customer.EmailAddress).empty()) m.to.push_back(rt::CLIP(customer.EmailAddress));
            m.subject = MM.SUBJECT;
            // With the PDF the body stays empty. The file must already be in the Pdf folder, as
            // nothing here creates it or checks for it.
            if (set.MAKEPDF)
                m.attachments.push_back({(std::filesystem::current_path() / "Pdf" / "Catalog.pdf").string(), "Catalog.pdf"});
            else
                m.body = catalog_text(customer, set, ser);
            mail::Result r = mail::send(session, m, mail::document_send_flags(m, set.EMAILPOPUPMESSAGE != 0));
            if (r.code == mail::Code::Ok) {
                // The tag goes only after a successful send, so running the procedure again
                // reaches just the customers still outstanding.
                CLRTAGPOS_(tags::TagPosCustomers, no);
            } else {
                std::string why = r.code == mail::Code::UserAbort ? std::string("the message was cancelled")
                                                                  : mail::send_message_text(r.code);
                if (r.code != mail::Code::UserAbort && !r.text.empty()) why += " " + r.text;
                not_sent.push_back("Customer " + no + ": " + why);
            }
            // True even after a failed send; the failure is kept in not_sent and reported once at
            // the end.
            return true;
        });
        response = run.response;
    }
    // Closes in reverse order, and only what was opened.
    if (tags) ACCESS_TAGFILEPOS_->Close();
    if (setrep) RELATE_SETREP->Close();
    if (setup) RELATE_SETUP->Close();
    if (stock) RELATE_STOCK->Close();
    if (cus) RELATE_CUSTOMER->Close();
    // Reached even when a file failed to open, since the session has existed from the logon on.
    mail::logoff(session);
    if (!not_sent.empty()) {
        std::string text = "The catalog was not e-mailed to these customers, who stay tagged:";
        for (const auto& s : not_sent) text += "|" + s;
        rt::MESSAGE(text, kCaption, rt::Icon::Exclamation);
    }
    tables::errors()->SetProcedureName();
    GLOBALRESPONSE = uint8_t(response);
}
