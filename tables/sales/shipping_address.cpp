// The ship-to address of the document open in its form (invoice, credit memo or purchase
// order), edited in values of the window's own and written back to the document only on OK;
// the customer's default shipping address follows when the person agrees.
#include <array>

#include "data/dictionary/dictionary.h"
#include "data/tax/tax_system.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/form_frame.h"
#include "tables/sales/invoice_windows.h"
#include "tables/sales/shipping_address.h"

namespace tables::sales {

using abc::Level;

// Lets the ship-to address of an invoice, credit memo or purchase order be changed in one shared
// window, and computes the digits of a postal bar code. An AddressMember describes each kind of
// document by functions that reach into the thread's record buffer. The exported procedures build
// an AddressWindow from one of them; it copies twelve fields into its own values, edits those, and
// on completion copies them back to the buffer. The document has to be in that buffer before the
// window is built, and its record is not saved here.
std::string postal_check_value(const std::string& zip) {
    std::string work;
    // Hyphens, spaces and letters are dropped, so "12345-6789" and "123456789" give the same
    // value.
    for (char c : zip)
        if (c >= '0' && c <= '9') work += c;
    int sum = 0;
    for (size_t i = 0; i < 9 && i < work.size(); ++i) sum += work[i] - '0';
    // Nine digits add up to 81 at most, so the difference stays positive and its last digit is the
    // check digit: 12345 adds up to 15, 100 - 15 is 85, and the result is 123455. A sum of 20
    // leaves 80, hence 0.
    const std::string d = std::to_string(100 - sum);
    // With ten or more digits the cut to ten characters removes the check digit again.
    return (work + d.back()).substr(0, 10);
}

namespace {

// The four field functions, kNames and values_ share one order, and index 7 is the postal code
// everywhere. A new field has to go into all of them at the same position.
constexpr size_t kValues = 12;
using Fields = std::array<std::string*, kValues>;

// One kind of document: its ship-to fields in the order of the window, its customer, and
// when it is read-only.
struct AddressMember {
    const char* procedure;
    // These are functions, not stored pointers, because the descriptions are shared by all threads
    // while the record buffers belong to a thread: the addresses are taken when the window runs.
    Fields (*fields)();
    std::string* (*customer_no)();
    std::string* (*postal_value)();
    bool (*read_only)();
    std::vector<data::FileId> related;
};

Fields invoice_fields() {
    return {&INV.SName, &INV.SCompany, &INV.SADDRESS, &INV.SADDRESS2, &INV.SADDRESS3, &INV.SCity,
            &INV.SState, &INV.SZipCode, &INV.SCounty, &INV.SCountry, &INV.SATTN, &INV.SPHONENO};
}
Fields credit_fields() {
    return {&CRE.SName, &CRE.SCompany, &CRE.SADDRESS, &CRE.SADDRESS2, &CRE.SADDRESS3, &CRE.SCity,
            &CRE.SState, &CRE.SZipCode, &CRE.SCounty, &CRE.SCountry, &CRE.SATTN, &CRE.SPHONENO};
}
Fields order_fields() {
    return {&PUR.SName, &PUR.SCompany, &PUR.SADDRESS, &PUR.SADDRESS2, &PUR.SADDRESS3, &PUR.SCity,
            &PUR.SState, &PUR.SZipCode, &PUR.SCounty, &PUR.SCountry, &PUR.SATTN, &PUR.SPHONENO};
}
// The customer's shipping fields, not the main address, in the same order so that they can be
// copied by index.
Fields customer_fields() {
    return {&CUS.SName, &CUS.SCompany, &CUS.SADDRESS, &CUS.SADDRESS2, &CUS.SAddress3, &CUS.SCity,
            &CUS.SState, &CUS.SZipCode, &CUS.SCounty, &CUS.SCountry, &CUS.SATTN, &CUS.SPHONENO};
}

const AddressMember kInvoice{"Win:ChangeShippingAddressInvoice", invoice_fields, [] { return &INV.CustomerNo; },
                             [] { return &INV.SUPSCSVALUE; }, [] { return INV.AmountPaid != 0; },
                             {data::FileId::SETUP}};
// A credit memo is read-only when its TotalDue is not zero; the other two kinds test AmountPaid.
const AddressMember kCredit{"Win:ChangeShippingAddressCreditMemo", credit_fields, [] { return &CRE.CustomerNo; },
                            [] { return &CRE.SUPSCSVALUE; }, [] { return CRE.TotalDue != 0; },
                            {data::FileId::SETUP, data::FileId::CREDIT}};
const AddressMember kOrder{"Win:ChangeShippingAddressPurchaseOrder", order_fields, [] { return &PUR.CustomerNo; },
                           [] { return &PUR.SUPSCSVALUE; }, [] { return PUR.AmountPaid != 0; },
                           {data::FileId::SETUP}};

// The window's file is CUSTOMER for all three kinds, since that is the only record it may update
// itself.
FormSpec make_spec(const AddressMember& m) {
    FormSpec f;
    f.procedure = m.procedure;
    f.caption = f.caption_insert = f.caption_change = "View/Change Customer Shipping Address...";
    f.file = data::FileId::CUSTOMER;
    f.related = m.related;
    f.tab_topics = {"idh_winchangeaddress.htm"};
    f.first_field = "?SNAME";
    f.buttons.ok_text = "Ok";
    return f;
}
// The kind is recognised by address, so m has to be one of the three constants; a copy of one
// would get the purchase order's specification. The statics keep the returned references valid.
const FormSpec& spec_of(const AddressMember& m) {
    static const FormSpec inv = make_spec(kInvoice), cre = make_spec(kCredit), pur = make_spec(kOrder);
    return &m == &kInvoice ? inv : &m == &kCredit ? cre : pur;
}

thread_local CustomerRecord address_history;

const char* const kNames[kValues] = {"?SNAME",   "?SCOMPANY", "?SADDRESS", "?SADDRESS2", "?SADDRESS3", "?SCITY",
                                     "?SSTATE",  "?SZIPCODE", "?SCOUNTY",  "?SCOUNTRY",  "?SATTN",     "?SPHONENO"};

class AddressWindow : public FormFrame {
public:
    explicit AddressWindow(const AddressMember& m) : FormFrame(spec_of(m), &address_history), m_(m) {
        Fields doc = m_.fields();
        // Trailing spaces are cut here and again on comparing and writing, so padding never counts
        // as a change.
        for (size_t i = 0; i < kValues; ++i) values_[i] = rt::CLIP(*doc[i]);
    }

protected:
    // The entries are tied to values_, which is why the document's buffer stays as it was until
    // TakeCompleted.
    std::vector<form::Item> Declare() override {
        using namespace form;
        return {
            Field{"Name:", kNames[0], values_[0], "@s35"},       Field{"Company:", kNames[1], values_[1], "@s40"},
            Field{"Address:", kNames[2], values_[2], "@s40"},    Field{"Address2:", kNames[3], values_[3], "@s40"},
            Field{"Address3:", kNames[4], values_[4], "@s40"},   Field{"City:", kNames[5], values_[5], "@s25"},
            Field{"ST:", kNames[6], values_[6], "@s3"},          Field{"Postal Code:", kNames[7], values_[7], "@s10"},
            Field{"County:", kNames[8], values_[8], "@s20"},     Field{"Country:", kNames[9], values_[9], "@s25"},
            Field{"ATTN:", kNames[10], values_[10], "@s40"},     Field{"Phone #:", kNames[11], values_[11], "@s25"},
        };
    }

    void OnShow() override {
        auto& w = win();
        const data::TaxSystemInfo& words = data::tax_info(SET.DISPLAYTAXTYPE);
        // A tax system without a word of its own for the state leaves the "ST:" prompt in place.
        if (!words.state_prompt.empty()) w.set_text("?SSTATE:PROMPT", std::string(words.state_prompt));
        w.set_caption("View/Change Customer " + std::string(words.shipping) + " Address...");
        // Each prompt is disabled along with its entry, and OK as well, so a locked address can be
        // read but not accepted.
        if (m_.read_only()) {
            for (const char* n : kNames) {
                w.disable(std::string(n) + ":PROMPT");
                w.disable(n);
            }
            w.disable("?OK");
        }
    }

    Level TakeCompleted() override {
        Update();
        Fields doc = m_.fields();
        bool changed = false;
        // Has to run before the values are written back; afterwards both sides would be equal and
        // the question would never be asked.
        for (size_t i = 0; i < kValues; ++i) changed = changed || rt::CLIP(values_[i]) != rt::CLIP(*doc[i]);
        // No is the default button. It only spares the customer record: the document gets the new
        // address with either answer.
        if (changed && rt::MESSAGE("Would you like to update the Customer Record with these changes?", "Excuse Me...",
                                   rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                                   rt::Button::No) == rt::Button::Yes) {
            CUS = CustomerRecord{};
            CUS.CustomerNo = rt::CLIP(*m_.customer_no());
            // When the customer is not found, the update is skipped without a message and the
            // document still takes the address.
            if (ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign) {
                Fields cus = customer_fields();
                // All twelve values are copied, not just the changed ones, so the customer's
                // shipping address becomes the one shown in the window.
                for (size_t i = 0; i < kValues; ++i) *cus[i] = rt::CLIP(values_[i]);
                ACCESS_CUSTOMER->Update();
            }
        }
        for (size_t i = 0; i < kValues; ++i) *doc[i] = rt::CLIP(values_[i]);
        // The postal bar code of the ship-to address, when it is no longer the customer's own.
        if (rt::CLIP(*doc[7]) != rt::CLIP(CUS.SZipCode)) *m_.postal_value() = postal_check_value(rt::CLIP(CUS.ZipCode));
        // The base class's TakeCompleted is not called: the result is set here, and Fatal ends the
        // window's event loop.
        Response = abc::Response::Completed;
        return Level::Fatal;
    }

private:
    const AddressMember& m_;
    std::array<std::string, kValues> values_;
};

// The calls are chained with &&, so a registration that returns false keeps the later ones from
// running.
const bool registered =
    rt::register_procedure({"WIN:CHANGESHIPPINGADDRESSINVOICE", "", "", WIN_CHANGESHIPPINGADDRESSINVOICE}) &&
    rt::register_procedure({"WIN:CHANGESHIPPINGADDRESSCREDITMEMO", "", "", WIN_CHANGESHIPPINGADDRESSCREDITMEMO}) &&
    rt::register_procedure({"WIN:CHANGESHIPPINGADDRESSPURCHASEORDER", "", "", WIN_CHANGESHIPPINGADDRESSPURCHASEORDER});

}  // namespace

}  // namespace tables::sales

void WIN_CHANGESHIPPINGADDRESSINVOICE() {
    tables::sales::AddressWindow w(tables::sales::kInvoice);
    w.Execute();
}
void WIN_CHANGESHIPPINGADDRESSCREDITMEMO() {
    tables::sales::AddressWindow w(tables::sales::kCredit);
    w.Execute();
}
void WIN_CHANGESHIPPINGADDRESSPURCHASEORDER() {
    tables::sales::AddressWindow w(tables::sales::kOrder);
    w.Execute();
}
