// The report setup form: record 1 of SETREP, with its printers, paper and label sizes, logo,
// fonts and the printed captions of the documents; options that exclude one another and the
// tax and delivery wording are kept live on every event.
#include <atomic>

#include "data/dictionary/dictionary.h"
#include "data/tax/tax_system.h"
#include "data/globals/globals.h"
#include "data/routines/rights.h"
#include "data/routines/win_routine.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/dialogs.h"
#include "platform/rt/ui/events.h"
#include "routines/utilclasses/printer_list.h"
#include "tables/frame/form_frame.h"
#include "tables/setup/setup.h"

namespace tables::setup {

using abc::Level;
using rt::ui::ControlKind;

namespace {

// Lets one thread at a time edit the single SETREP record through a tabbed window bound directly
// to the global SER buffer. UPD_SETREP checks the right and runs the form; Init claims this holder
// with its thread number, PrimeUpdate loads record 1 or prepares a new one, and Declare lays out
// the controls over SER. Rules then rewrites SER, the enabled states and the prompts from the
// current values, so its steps must bear repetition. AfterAccepted serves the dialogs and Ok. Kill
// gives the claim back; 0 here means that no form holds it.
std::atomic<int> report_setup_holder{0};

std::string clip(const std::string& s) { return rt::CLIP(s); }

// At most `size` bytes, never cutting a character in two.
std::string cut_to(std::string s, size_t size) {
    // Text that fits is returned whole, so s[n] below is always a valid index.
    if (s.size() <= size) return s;
    // Continuation bytes of UTF-8 have the form 10xxxxxx. If a two-byte character sits at bytes 19
    // and 20 and size is 20, byte 20 is a continuation, n steps back to 19, the lead byte, and the
    // result keeps 19 bytes without that character.
    size_t n = size;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
    return s;
}

// The lambda fills the spec on the first call and the static keeps it, so the reference handed to
// FormFrame stays valid for as long as the program runs.
const FormSpec& report_setup_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:SetRep";
        f.caption = "Setup Reports...";
        f.caption_insert = "Setup Reports...";
        f.caption_change = "Setup Reports...";
        f.file = data::FileId::SETREP;
        f.related = {data::FileId::SETUP};
        // There is one help topic per tab, in the order in which Declare lists its five tabs. The
        // two header tabs share a topic, which is why the last name stands twice; a tab added or
        // moved there needs the same change here.
        f.tab_topics = {"idh_updsetupreportsprinting.htm", "idh_updsetupreportslabels.htm",
                        "idh_updsetupreportslogos.htm", "idh_updsetupreportsheaders.htm",
                        "idh_updsetupreportsheaders.htm"};
        f.first_field = "?SER:PRINTONLYPDF";
        f.buttons.ok_text = "Ok";
        f.buttons.ok_tip = "Save Setup Information and Return...";
        f.buttons.help_tip = "Display Help Window...";
        return f;
    }();
    return s;
}

// Each thread has its own copy, and it outlives the form object, so the pointer given to FormFrame
// stays good and the next form opened on the same thread gets the same record.
thread_local SetRepRecord report_setup_history;

// The printed captions: prompt, field of the main tab, field of the alternate tab.
struct Caption {
    // Shown beside the entry field. The tax and delivery prompts are overwritten later by Rules,
    // so for those this is just the starting text.
    const char* prompt;
    const char* name;  // without the "1" of the alternate
    // A pointer to member rather than a reference, so the static table is independent of a
    // particular record; Declare applies it to SER when it builds the fields.
    std::string SetRepRecord::*field;
    std::string SetRepRecord::*alternate;
};
// One field name yields the control name and both members: CAPTION("Date:", DATESTRING) gives the
// text "DATESTRING", &SetRepRecord::DATESTRING and &SetRepRecord::DATESTRING1. A caption whose
// record lacks the field ending in 1 does not compile, so the two header tabs cannot drift apart.
#define CAPTION(prompt, F) Caption{prompt, #F, &SetRepRecord::F, &SetRepRecord::F##1}
// Both header tabs are built from this one table. A group with a title becomes a framed group; the
// group with the empty title has its fields placed straight on the tab's outer group. The order
// here is the order on the screen.
const std::vector<std::pair<const char*, std::vector<Caption>>>& caption_groups() {
    static const std::vector<std::pair<const char*, std::vector<Caption>>> g = {
        {"Invoice Unique",
         {CAPTION("Invoice Header:", INVOICESTRING), CAPTION("Quote Header:", QUOTESTRING),
          CAPTION("Packing List:", PACKINGLISTSTRING), CAPTION("Sold To:", INGROUP1STRING),
          CAPTION("Ship To:", INGROUP2STRING), CAPTION("Location:", LOCATIONSTRING)}},
        {"Credit Memo Unique",
         {CAPTION("Credit Header:", CREDITMEMOSTRING), CAPTION("Credit To:", CMGROUP1STRING),
          CAPTION("Credit From:", CMGROUP2STRING), CAPTION("Credit Memo #:", CREDITMEMONOSTRING),
          CAPTION("Total Credit:", TOTALCREDITSTRING)}},
        {"Purchase Order Unique",
         {CAPTION("PO Header:", PURCHASEORDERSTRING), CAPTION("Vendor:", POGROUP1STRING),
          CAPTION("Customer:", POGROUP2STRING), CAPTION("Account #:", ACCOUNTNOSTRING),
          CAPTION("Part #:", PARTNOSTRING)}},
        {"",
         {CAPTION("Order #:", ORDERNOSTRING), CAPTION("Date:", DATESTRING), CAPTION("Cust #:", CUSTOMERNOSTRING),
          CAPTION("Sales ID#:", SALESIDSTRING), CAPTION("TAX #:", TAXNOSTRING), CAPTION("ABN #:", ABNSTRING),
          CAPTION("It #:", ITNOSTRING), CAPTION("Quantity:", QUANTITYSTRING), CAPTION("Unit:", UNITSTRING),
          CAPTION("Stock#:", STOCKNOSTRING), CAPTION("Description:", DESCRIPTIONSTRING),
          CAPTION("Amount:", AMOUNTSTRING), CAPTION("Price:", PRICESTRING), CAPTION("Sub Total:", SUBTOTALSTRING),
          CAPTION("Disc:", DISCSTRING), CAPTION("Disc Total:", DISCTOTALSTRING),
          CAPTION("State Tax:", STATETAXSTRING), CAPTION("GST:", GSTSTRING), CAPTION("City Tax:", CITYTAXSTRING),
          CAPTION("Labor:", LABORSTRING), CAPTION("Ship:", SHIPPINGSTRING), CAPTION("Total:", TOTALSTRING),
          CAPTION("Paid:", PAIDSTRING), CAPTION("Due:", TOTALDUESTRING), CAPTION("Phone:", PHONESTRING),
          CAPTION("ATTN:", ATTNSTRING)}},
    };
    return g;
}
#undef CAPTION

// The tax system's wording of one header tab. nullptr prompts keep the design's.
// The prompts of one header tab by the tax system; the captions the documents store come
// from the tax system's words (data/tax).
using data::TaxSystem;

// Kept apart as text to append, so that the size lists below can end in an inch mark without
// escaped quotes inside each literal.
constexpr const char* kInch = "\"";

// Joins the entries into the bar-separated text that Drop takes: "A5" and "B4" give "A5|B4", and
// an empty list gives an empty text. The bar is added once there is text before it, so entries
// must not be empty, and they must not contain a bar themselves.
std::string choices(std::initializer_list<std::string> list) {
    std::string out;
    for (const auto& c : list) out += (out.empty() ? "" : "|") + c;
    return out;
}

// The form works on the global SER and keeps just the printer list and its claim for itself. Init
// may refuse to open, so Kill has to cope with an instance that never got the claim.
class ReportSetupForm : public FormFrame {
public:
    ReportSetupForm() : FormFrame(report_setup_spec(), &report_setup_history) {}

    // Order matters: the claim comes first, then the request and the printer names, then the base
    // Init, and last the combos, which need the window's controls. A refused instance leaves
    // before it has changed the request or read the printers.
    Level Init() override {
        int none = 0;
        // The exchange succeeds only while the holder is 0. On failure it writes the value it
        // found into `none`, so from here on `none` is the thread number of the form already open,
        // and that is where the event below is posted.
        if (!report_setup_holder.compare_exchange_strong(none, rt::THREAD())) {
            // One report setup at a time: the open one comes to the front.
            rt::POST(rt::Event::GainFocus, 0, none);
            // The caller sees a cancelled form and not a leftover answer from an earlier one.
            GLOBALRESPONSE = abc::Response::Cancelled;
            return Level::Fatal;
        }
        // Remembered per instance, so that Kill knows whether the claim is its own to give back.
        holder_ = true;
        // Replaces whatever request the caller left, before the base Init runs. There is a single
        // record to edit; PrimeUpdate turns the request into an insert if that record does not
        // exist yet.
        GLOBALREQUEST = abc::Request::Change;
        printers_.INIT();
        // Emptied first, so a repeated Init does not list the printers twice.
        printer_names_.clear();
        // The queue pointer can be null, in which case the list stays empty and the combos offer
        // no names. Names are cut to 64 bytes to agree with the "@s64" picture of the list and of
        // the entry.
        if (printers_.PRINTERQ)
            for (const auto& p : *printers_.PRINTERQ) printer_names_.push_back({cut_to(p.PRINTERNAME.str(), 64)});
        Level l = FormFrame::Init();
        // The three combos are filled only after the base Init has reported Benign; with another
        // result they are left alone and the result is passed on.
        if (l == Level::Benign)
            for (const char* c : {"?SER:PAPERPRINTER", "?SER:LABELPRINTER", "?SER:RECEIPTPRINTER"}) {
                win().set_format(c, "256L(2)@s64@");
                // The window is given the address of the member queue, so printer_names_ must stay
                // in place while the window is open. The three combos share this one queue.
                win().from(c, &printer_names_);
                win().refresh_list(win().feq(c));
            }
        return l;
    }

    // Loads record 1 into SER, or prepares an empty record 1, and then lets the base go on with
    // whichever request resulted.
    Level PrimeUpdate() override {
        // The key value has to be in the buffer before the fetch, which looks the record up by
        // SER_RecordNo_Key.
        SER.RECORDNO = 1;
        if (data::access(data::FileId::SETREP)->TryFetch(SER_RecordNo_Key) != Level::Benign) {
            // No report setup yet: Ok stores record 1 instead of failing on a missing record.
            SER = {};
            // The reset above wiped the key as well. It must be 1 again, since the next opening
            // looks for record 1 and would not find the setup under another number.
            SER.RECORDNO = 1;
            Request = abc::Request::Insert;
        }
        return FormFrame::PrimeUpdate();
    }

    // The claim is released after the base Kill, so another thread cannot get past Init while this
    // form is still closing.
    Level Kill() override {
        printers_.KILL();
        Level l = FormFrame::Kill();
        // A refused instance has holder_ false and leaves the store alone; without the test its
        // Kill would free the claim of the form that is still open, and a third one could then
        // start beside it.
        if (holder_) report_setup_holder.store(0);
        // Makes a second Kill harmless, as by then another thread may hold the claim.
        holder_ = false;
        return l;
    }

    // Receives the GainFocus that a refused instance posts from Init: a minimised window is
    // restored, another one is activated. The event still goes on to the base, so the ordinary
    // focus handling takes place too.
    Level TakeWindowEvent() override {
        if (win().event() == rt::Event::GainFocus) {
            if (win().iconized()) win().restore();
            else win().activate();
        }
        return FormFrame::TakeWindowEvent();
    }

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        // Starts from a Drop without choices and turns it into a combo, so a printer name is an
        // editable text. The names are missing here because Init attaches printer_names_ once the
        // window exists.
        auto printer = [](const char* prompt, const char* name, std::string& var) {
            Item i = Drop{prompt, name, var};
            i.kind = ControlKind::DropCombo;
            i.picture = "@s64";
            return i;
        };
        // The picture allows two digits and leaves the entry blank for zero: 3 shows as 3, and 0
        // shows as an empty field.
        auto copies = [](const char* prompt, const char* name, int32_t& var) {
            return Field{prompt, name, var, "@n2b"};
        };
        // The size lists are bound to text fields of the record, so the wording of an entry is
        // itself what gets stored. Rewording one leaves existing records with a text that is no
        // longer on the list.
        const std::string envelopes =
            choices({std::string("09 - 3 7/8 x 8 7/8") + kInch, std::string("10 - 4 1/8 x 9 1/2") + kInch,
                     std::string("11 - 4 1/2 x 10 3/8") + kInch, std::string("14 - 5 x 11 1/2") + kInch,
                     "C5 - 162 x 229mm", "C6 - 114 x 162mm", "DL - 110 x 220mm"});
        const std::string papers =
            choices({std::string("Letter - 8 1/2 x 11") + kInch, std::string("Letter - 8 1/2 x 14") + kInch,
                     "A4 - 210 x 297mm", "A4Small - 210 x 297mm", "A5 - 148 x 210mm", "B4 - 250 x 354mm",
                     std::string("US Stand Fanfold - 14 7/8 x 11") + kInch});
        const std::string address_labels =
            choices({std::string("Avery 4144 Dot Matrix - 2.5") + kInch,
                     std::string("Avery 8160 Laser/InkJet - 2.625") + kInch,
                     std::string("Avery 8161 Laser/InkJet - 4") + kInch, "Avery J8163 Laser/InkJet - 99.1mm"});
        const std::string shipping_labels =
            choices({std::string("Avery 8163 Laser/InkJet - 2 x 4") + kInch,
                     std::string("Avery 8164 Laser/InkJet - 3 1/3 x 4") + kInch,
                     "Avery J8165 Laser/InkJet - 99.1 x 67.7mm"});
        // Builds the content of a header tab from caption_groups, once for the main fields and
        // once for the alternate ones. The two tabs therefore have the same rows in the same order
        // and differ in control names and in the member bound.
        auto headers = [](bool alternate) {
            std::vector<Item> groups;
            for (const auto& [caption, list] : caption_groups()) {
                std::vector<Item> fields;
                for (const auto& c : list) {
                    // Gives "?SER:GSTSTRING" on the main tab and "?SER:GSTSTRING1" on the
                    // alternate one. tax_captions and delivery_wording address the controls by
                    // these names, so the pattern must stay the same in all three places.
                    std::string name = std::string("?SER:") + c.name + (alternate ? "1" : "");
                    fields.push_back(Field{c.prompt, name, SER.*(alternate ? c.alternate : c.field), "@s20"});
                }
                // The number in the group's name is the count of items placed so far: ?MAIN0,
                // ?MAIN1 and ?MAIN2 for the three titled groups. This holds because the untitled
                // group comes last; placed earlier, each of its fields would raise the count.
                if (*caption)
                    groups.push_back(Group{std::string(alternate ? "?ALT" : "?MAIN") + std::to_string(groups.size()),
                                           caption, std::move(fields)});
                else
                    for (auto& f : fields) groups.push_back(std::move(f));
            }
            return std::vector<Item>{Group{alternate ? "?ALTHEADERS" : "?MAINHEADERS", "Report and Column Headers",
                                           std::move(groups)}};
        };
        // clang-format off
        return {Sheet{"?CURRENTTAB", {
            Tab{"?TAB1", "&Printing", "Enter Printing Options for Reports, Labels, etc....", {
                Group{"?DOCUMENTSGROUP", "Invoices/CreditMemos/Purchase Orders", {
                    Check{"?SER:PRINTONLYPDF", " Print all Invoices, CMs, POs as PDF's.", SER.PRINTONLYPDF},
                    Check{"?SER:PRINTCHOICE", " Use PrePrinted Invoices/CMs/POs for Printouts.", SER.PRINTCHOICE},
                    Check{"?SER:PRINTNOHEADER", " Do Not Print Header on Invoices/CMs/POs.", SER.PRINTNOHEADER},
                    Check{"?SER:PRINTPREVIEW", " Print Preview all Reports before Printing.", SER.PRINTPREVIEW},
                    Check{"?SER:PRINTTOTALITEMS", " Print Total Number of Items on Invoices/CMs/POs.", SER.PRINTTOTALITEMS},
                    Check{"?SER:ADDBLANKITEMLINE", " Add Blank Line between Items on Invoices/CMs/POs.", SER.ADDBLANKITEMLINE},
                    Check{"?SER:PAGENODISPLAY", " Print Page Numbers on Bottom of all Reports.", SER.PAGENODISPLAY},
                    Check{"?SER:DISPLAYTAXNO", " Print Tax Number on Invoices/CMs/POs.", SER.DISPLAYTAXNO},
                    Check{"?SER:PRINTSHIPPING", " Print Shipping Address on Invoices/CMs.", SER.PRINTSHIPPING},
                    Check{"?SER:USERECEIPTPRINTER", " Use Receipt Printer for Invoices and CMs.", SER.USERECEIPTPRINTER},
                    Check{"?SER:PRINTINVOICE", " Auto-Print Invoices/CMs/POs.", SER.PRINTINVOICE},
                    Check{"?SER:EMAILINVOICE", " Auto-Email Invoices/CMs/POs.", SER.EMAILINVOICE},
                }},
                Group{"?INVOICESGROUP", "Invoices", {
                    Check{"?SER:REBILLEXACT", " Notify when Recurring Invoices need to be Printed.", SER.REBILLEXACT},
                    Check{"?SER:PICKLIST", " Print PickList with Invoices.", SER.PICKLIST},
                    Check{"?SER:ADDMEMOPICKLIST", " Add Invoice Memo to PickList", SER.ADDMEMOPICKLIST},
                    Check{"?SER:DISPLAYCUSTOMERDISCOUNT", " Print Customer Discount Information on Invoices.", SER.DISPLAYCUSTOMERDISCOUNT},
                    Check{"?SER:PRINTCUSTOMERBACKORDERINVOICES", " Print Customer BackOrder Invoices.", SER.PRINTCUSTOMERBACKORDERINVOICES},
                    Check{"?SER:DISPLAYBACKORDER", " Print Back Order Information on Invoices.", SER.DISPLAYBACKORDER},
                    Check{"?SER:DISPLAYPAYMENT", " Print Payment Information on Invoices.", SER.DISPLAYPAYMENT},
                    Check{"?SER:HIDEINVOICECOSTEXTENSIONS", " Hide Price and Extended Prices on Invoices.", SER.HIDEINVOICECOSTEXTENSIONS},
                    Check{"?SER:HIDEDISCOUNTSUBTOTALREPORTS", " Hide Total, Tax, Sub and Discount Info on Invoices.", SER.HIDEDISCOUNTSUBTOTALREPORTS},
                }},
                Group{"?INVENTORYGROUP", "Inventory", {
                    Check{"?SER:HIDECOSTREPORTS", " Hide Cost values on Reports for Inventory Costs.", SER.HIDECOSTREPORTS},
                    Check{"?SER:DONOTPRINTPHOTO", " Do Not Print Photos with Price Lists.", SER.DONOTPRINTPHOTO},
                    Check{"?SER:PRINTITEMSABOVEMIN", " Print only Price List Items that are on hand.", SER.PRINTITEMSABOVEMIN},
                    Label{"?PRICESLABEL", "Select Price(s) to Print in Price Lists:"},
                    Label{"?PRICELABEL", "Price:"},
                    Check{"?SER:PRINTPRICEA", " 1", SER.PRINTPRICEA},
                    Check{"?SER:PRINTPRICEB", " 2", SER.PRINTPRICEB},
                    Check{"?SER:PRINTPRICEC", " 3", SER.PRINTPRICEC},
                    Check{"?SER:PRINTPRICED", " 4", SER.PRINTPRICED},
                    Check{"?SER:PRINTPRICEE", " 5", SER.PRINTPRICEE},
                    Check{"?SER:PRINTPRICEF", " 6", SER.PRINTPRICEF},
                }},
                Group{"?PURCHASEGROUP", "Purchase Orders", {
                    Check{"?SER:PRINTCUSTOMERSHIPPINGADDRESS", " Print Customer Shipping on Purchase Orders.", SER.PRINTCUSTOMERSHIPPINGADDRESS},
                }},
            }},
            Tab{"?TAB2", "Paper/Envelopes/La&bels", "Select Paper, Envelopes, and Lable Info...", {
                Group{"?PRINTERSGROUP", "Select Printers", {
                    printer("Select Report Printer:", "?SER:PAPERPRINTER", SER.PAPERPRINTER),
                    printer("Select Label Printer:", "?SER:LABELPRINTER", SER.LABELPRINTER),
                    printer("Select Receipt Printer:", "?SER:RECEIPTPRINTER", SER.RECEIPTPRINTER),
                }},
                Group{"?ENVELOPEGROUP", "Select Envelope Size", {
                    Drop{"Select Envelope Size:", "?SER:DISPLAYENVELOPESIZE", SER.DISPLAYENVELOPESIZE, envelopes},
                    Check{"?SER:ENVELOPEREVERSE", " Print Envelopes in Landscape Mode.", SER.ENVELOPEREVERSE},
                    Check{"?SER:REMOVERETURNADDRESS", " Print Company Return Address on Envelopes.", SER.REMOVERETURNADDRESS},
                    Check{"?SER:UPSCSVALUE", " Print Bar Codes (USPS) on Addresses/Envelopes.", SER.UPSCSVALUE},
                }},
                Group{"?PAPERGROUP", "Select Paper Size", {
                    Drop{"Select Paper Size:", "?SER:DISPLAYPAPERSIZE", SER.DISPLAYPAPERSIZE, papers},
                }},
                Group{"?COPIESGROUP", "Enter # of Copies of Reports", {
                    copies("Invoice:", "?SER:COPIESINVOICE", SER.COPIESINVOICE),
                    copies("Credit Memo:", "?SER:COPIESCREDITMEMO", SER.COPIESCREDITMEMO),
                    copies("Purchase Order:", "?SER:COPIESPURCHASEORDER", SER.COPIESPURCHASEORDER),
                }},
                Group{"?LABELCOPIESGROUP", "Enter # of Copies for Each Label", {
                    copies("User Labels:", "?SER:USERLABELCOPIES", SER.USERLABELCOPIES),
                    copies("Customer Address/Shipping Labels:", "?SER:CUSTOMERLABELCOPIES", SER.CUSTOMERLABELCOPIES),
                    copies("Inventory Labels:", "?SER:INVENTORYLABELCOPIES", SER.INVENTORYLABELCOPIES),
                    copies("Vendor Labels:", "?SER:VENDORLABELCOPIES", SER.VENDORLABELCOPIES),
                    Check{"?SER:ADDPRICETOINVENTORYLABELS", " Add Price to Inventory Labels when Printing.", SER.ADDPRICETOINVENTORYLABELS},
                    Check{"?SER:PRINTINVOICELABELS", " Print Inventory Labels for Invoices.", SER.PRINTINVOICELABELS},
                    Check{"?SER:FREE3OF9VALUE", " Print Bar Codes (Code 39) on Inventory Labels.", SER.FREE3OF9VALUE},
                    Check{"?SER:ADDSHORTDESCRIPTIONTOSTOCKNO", " Replace Part # with Short Description on Bar Codes.", SER.ADDSHORTDESCRIPTIONTOSTOCKNO},
                }},
                Group{"?LABELSGROUP", "Select Label Sizes", {
                    Drop{"Select Address Label Size:", "?SER:DISPLAYLABELTYPE", SER.DISPLAYLABELTYPE, address_labels},
                    Check{"?SER:PRINTCUSTOMERADDRESSLABEL", " Print Address Labels  for Inv/CM's.", SER.PRINTCUSTOMERADDRESSLABEL},
                    Drop{"Select Shipping Label Size:", "?SER:DISPLAYLABEL1TYPE", SER.DISPLAYLABEL1TYPE, shipping_labels},
                    Check{"?SER:PRINTCUSTOMERSHIPPINGLABEL", " Print Shipping Labels for Inv/CM's.", SER.PRINTCUSTOMERSHIPPINGLABEL},
                    Check{"?SER:NOCOMPANYADDRESS", " Do Not Print Return Addess on Shipping Labels.", SER.NOCOMPANYADDRESS},
                    Check{"?SER:NOCUSTOMERPHONENO", " Do Not Print Customer Phone #s on Labels.", SER.NOCUSTOMERPHONENO},
                    Check{"?SER:NOCOMPANYPHONENO", " Do Not Print Company Phone #s on Labels.", SER.NOCOMPANYPHONENO},
                }},
            }},
            Tab{"?TAB3", "&Logos/Fonts/MailMerge", "Select Logo, Fonts, and Mail Merge Info...", {
                Field{"Select Path to Company Logo:", "?SER:NETWORKPATH", SER.NETWORKPATH, "@s255"},
                Button{"?LOGOBUTTON", "&Browse", "Select Picture for Invoice/Credit Memo Logos..."},
                Label{"?LOGOPROMPT", "Select Orientation of Logo:"},
                Options{"?SER:LOGOSIZE", "Select Logo and Orientation on Reports", SER.LOGOSIZE, {
                    Radio{"?SER:LOGOSIZE:RADIO1", " A (51 x 51 pixels)", "1"},
                    Radio{"?SER:LOGOSIZE:RADIO2", " B (51 x 75 pixels)", "2"},
                    Radio{"?SER:LOGOSIZE:RADIO3", " C (183 x 51 pixels)", "3"},
                }},
                Check{"?SER:REVERSELOGO", " Place Logo on Left side of Invoices/Credit Memos and Purchase Orders.", SER.REVERSELOGO},
                Group{"?FONTSGROUP", "Set Report Fonts", {
                    Check{"?SER:PRINTDOTMATRIX", " Use Dot Matrix Printer for all Reports.", SER.PRINTDOTMATRIX},
                    Check{"?SER:HIDEGRAPHICLINES", " Hide Graphic Lines on Invoices/CMs/POs.", SER.HIDEGRAPHICLINES},
                    Check{"?SER:SETFONTS", " Set Fonts for all Reports.", SER.SETFONTS},
                    Button{"?FONTBUTTON", "&Fonts", "Select Fonts/Size for all reports..."},
                    Field{"Typeface:", "?SER:TYPEFACE", SER.TYPEFACE, "@s20"},
                    Field{"Size:", "?SER:FONTSIZE", SER.FONTSIZE, "@n3"},
                    Field{"Color:", "?SER:FONTCOLOR", SER.FONTCOLOR, "@n-10"},
                    Field{"Style:", "?SER:FONTSTYLE", SER.FONTSTYLE, "@n5"},
                }},
                Group{"?MAILMERGEGROUP", "Select Mail Merge Paths", {
                    Field{"Select Path to Word Processor:", "?SER:MAILMERGEPROGRAMPATH", SER.MAILMERGEPROGRAMPATH, "@s255"},
                    Button{"?WORDBUTTON", "B&rowse", "Select Word Program for Mail Merge..."},
                }},
                Group{"?NOTESGROUP", "Enter Standard Notes", {
                    Field{"Delivery Date Line on Invoices:", "?SER:SHIPPINGLINE", SER.SHIPPINGLINE, "@s80"},
                    Field{"Note Line on bottom of Invoices:", "?SER:LABELLINE", SER.LABELLINE, "@s80"},
                }},
            }},
            Tab{"?TAB4", "Main Report &Headers ", "Change Report Headers for columns...", headers(false)},
            Tab{"?TAB5", "Alternate Report &Headers", "Use Alternate Language for Report Headers for columns...",
                headers(true)},
        }}};
        // clang-format on
    }

    // Derives enabled states, prompts and dependent values afresh from SER and SET each time, with
    // no memory of the previous pass. The suffix passed to tax_captions must match the flag beside
    // it, since one picks the controls and the other the members.
    void Rules() override {
        exclusive_options();
        tax_captions(false, "");
        tax_captions(true, "1");
        delivery_wording();
    }

    // f is the control just accepted. The three dialog buttons change SER and redraw; Ok refreshes
    // the settings that the running program keeps outside the record.
    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?FONTBUTTON")) {
            // Comes ahead of reading SER, so that the dialog starts from the values now in the
            // form.
            Update();
            rt::ui::FontChoice font{clip(SER.TYPEFACE), SER.FONTSIZE, SER.FONTCOLOR, SER.FONTSTYLE};
            // The dialog works on the local copy, and SER is changed only when it returns true;
            // after a cancel the four font fields are as before.
            if (rt::FONTDIALOG("Select Custom Font for Report", font)) {
                // The Typeface entry holds 20 characters, so a longer face name is shortened here,
                // without splitting a character.
                SER.TYPEFACE = cut_to(font.face, 20);
                SER.FONTSIZE = font.size;
                SER.FONTCOLOR = font.color;
                SER.FONTSTYLE = font.style;
            }
            w.display();
        } else if (f == w.feq("?LOGOBUTTON")) {
            Update();
            // The dialog opens on the stored path, and the local copy keeps a cancelled choice
            // away from the record.
            std::string file = clip(SER.NETWORKPATH);
            if (rt::FILEDIALOG("Choose a File", file, "BMP,  JPG, GIF, PCX, WMF|*.bmp; *.jpg; *.gif; *.pcx; *.wmf|PNG|*.png",
                               rt::FileFlag::KeepDir | rt::FileFlag::LongName))
                SER.NETWORKPATH = file;
            w.display();
            // Focus moves on to the logo's orientation, which is the next choice to make, whether
            // or not a file was picked.
            w.select(w.feq("?SER:LOGOSIZE"));
        } else if (f == w.feq("?WORDBUTTON")) {
            Update();
            std::string file = clip(SER.MAILMERGEPROGRAMPATH);
            // The same pattern as for the logo: the path is stored only if a file was confirmed.
            if (rt::FILEDIALOG("Choose a File", file, "All Files|*.*", rt::FileFlag::KeepDir | rt::FileFlag::LongName))
                SER.MAILMERGEPROGRAMPATH = file;
            w.display();
        } else if (f == w.feq("?OK")) {
            // The process's paper size, preview and pre-printed flags follow the edited options.
            Update();
            // WIN_ROUTINE takes no argument and gets its task through this global, so the
            // assignment must stand directly before the call.
            GLO.WINROUTINE = 6;
            WIN_ROUTINE();
        }
    }

private:
    // The blocks run in a fixed order, and later ones may overrule the enabled state set by
    // earlier ones. If a stored record has PRINTONLYPDF set together with its rivals, PRINTONLYPDF
    // wins, because its block runs first and clears the others.
    void exclusive_options() {
        auto& w = win();
        // Takes "on" where the window call takes "disabled", so the conditions below read as the
        // cases in which an option is available.
        auto enable = [&](const char* c, bool on) { w.set_disabled(w.feq(c), !on); };
        if (SER.PRINTONLYPDF) {
            // Cleared as well as disabled; otherwise the next block would find PRINTCHOICE or
            // PRINTPREVIEW still set and take PRINTONLYPDF away again.
            SER.PRINTCHOICE = SER.PRINTPREVIEW = SER.PRINTNOHEADER = 0;
            enable("?SER:PRINTCHOICE", false);
            enable("?SER:PRINTPREVIEW", false);
            enable("?SER:PRINTNOHEADER", false);
        } else {
            // PRINTNOHEADER is left out here on purpose of the order: it is enabled further down,
            // where neither PRINTCHOICE nor PRINTPREVIEW is set.
            enable("?SER:PRINTCHOICE", true);
            enable("?SER:PRINTPREVIEW", true);
        }
        // With PRINTCHOICE at 1 and PRINTONLYPDF at 0, the block above enables both rivals and
        // this one locks PRINTONLYPDF until both are unticked.
        if (SER.PRINTCHOICE || SER.PRINTPREVIEW) {
            SER.PRINTONLYPDF = 0;
            enable("?SER:PRINTONLYPDF", false);
        } else {
            enable("?SER:PRINTONLYPDF", true);
            // With PRINTONLYPDF ticked the header option stays locked, as the first block left it.
            if (!SER.PRINTONLYPDF) enable("?SER:PRINTNOHEADER", true);
        }
        // Must follow the block above, which has just enabled PRINTONLYPDF. With PRINTNOHEADER at
        // 1 and the other options at 0, the box is enabled there and disabled again here.
        if (SER.PRINTNOHEADER) {
            SER.PRINTONLYPDF = 0;
            enable("?SER:PRINTONLYPDF", false);
        }
        // Ticking one of the two greys the other until the first is unticked. Just the enabled
        // state changes here, not the values.
        enable("?SER:EMAILINVOICE", !SER.PRINTINVOICE);
        enable("?SER:PRINTINVOICE", !SER.EMAILINVOICE);
        // Unticking the option also forgets the chosen receipt printer; ticking it again starts
        // from an empty name.
        if (!SER.USERECEIPTPRINTER) SER.RECEIPTPRINTER.clear();
        enable("?SER:RECEIPTPRINTER:PROMPT", SER.USERECEIPTPRINTER);
        enable("?SER:RECEIPTPRINTER", SER.USERECEIPTPRINTER);
        // Hiding the graphic lines depends on the dot matrix option, so the flag is dropped
        // together with it and cannot linger behind a greyed box.
        if (!SER.PRINTDOTMATRIX) SER.HIDEGRAPHICLINES = 0;
        enable("?SER:SETFONTS", !SER.PRINTDOTMATRIX);
        enable("?SER:HIDEGRAPHICLINES", SER.PRINTDOTMATRIX);
        // The address and shipping label options lock each other in the same manner as printing
        // and e-mailing.
        enable("?SER:PRINTCUSTOMERSHIPPINGLABEL", !SER.PRINTCUSTOMERADDRESSLABEL);
        enable("?SER:PRINTCUSTOMERADDRESSLABEL", !SER.PRINTCUSTOMERSHIPPINGLABEL);
        // The left-side option is greyed for the second radio, " B (51 x 75 pixels)"; its stored
        // value is kept.
        enable("?SER:REVERSELOGO", SER.LOGOSIZE != 2);
        // Without custom fonts the four fields are put back to fixed values on each pass, so a
        // face or size chosen earlier is lost once SETFONTS is unticked.
        if (!SER.SETFONTS) {
            SER.TYPEFACE = "Arial";
            SER.FONTSTYLE = 700;
            SER.FONTSIZE = 0;
            SER.FONTCOLOR = 0;
        }
        for (const char* c : {"?SER:TYPEFACE", "?SER:FONTSIZE", "?SER:FONTCOLOR", "?SER:FONTSTYLE"}) {
            // A field's prompt is a control of its own, named after the field with ":PROMPT"
            // added, as in "?SER:FONTSIZE:PROMPT", and has to be greyed separately.
            enable((std::string(c) + ":PROMPT").c_str(), SER.SETFONTS);
            enable(c, SER.SETFONTS);
        }
        enable("?FONTBUTTON", SER.SETFONTS);
        // Completes the pair begun at SETFONTS above: custom fonts and dot matrix printing exclude
        // each other, so each locks the other's box.
        if (SER.SETFONTS) enable("?SER:PRINTDOTMATRIX", false);
        else enable("?SER:PRINTDOTMATRIX", true);
    }

    // The tax words of one header tab (main "", alternate "1") by the company's tax system.
    void tax_captions(bool alternate, const std::string& suffix) {
        auto& w = win();
        const TaxSystem tax = data::tax_system(SET.DISPLAYTAXTYPE);
        const data::ReportSetupWords& setup_words = data::report_setup_words(tax);
        // A tax system without wording of its own ends here: prompts, rows and stored captions of
        // this tab are not touched.
        if (!setup_words.worded) return;
        const data::ReportTaxPrompts& t = alternate ? setup_words.alternate : setup_words.main;
        const data::TaxSystemInfo& words = data::tax_info(tax);
        // Builds the control name for the tab in hand: "GSTSTRING" gives "?SER:GSTSTRING" with the
        // empty suffix and "?SER:GSTSTRING1" with "1".
        auto name = [&](const char* field) { return std::string("?SER:") + field + suffix; };
        // An empty text means that the tax system has no word for the prompt. The fallback repeats
        // the prompt from caption_groups, so a prompt changed in that table has to be changed here
        // too.
        auto or_layout = [](std::string_view text, const char* laid_out) {
            return text.empty() ? std::string(laid_out) : std::string(text);
        };
        // Returns a reference into SER, so assigning to the result changes the record itself, in
        // the main or the alternate field.
        auto field = [&](std::string SetRepRecord::*main, std::string SetRepRecord::*alt) -> std::string& {
            return SER.*(alternate ? alt : main);
        };
        w.set_text(name("STATETAXSTRING") + ":PROMPT", or_layout(t.state_prompt, "State Tax:"));
        show_row(name("GSTSTRING"), t.gst_row);
        w.set_text(name("GSTSTRING") + ":PROMPT", or_layout(t.gst_prompt, "GST:"));
        show_row(name("CITYTAXSTRING"), t.city_row);
        w.set_text(name("TAXNOSTRING") + ":PROMPT", or_layout(t.number_prompt, "TAX #:"));
        // The row appears only if there is a prompt for it. The fallback in the next line then
        // gives text to a row that is hidden.
        show_row(name("ABNSTRING"), !t.abn_prompt.empty());
        w.set_text(name("ABNSTRING") + ":PROMPT", or_layout(t.abn_prompt, "ABN #:"));
        std::string& state = field(&SetRepRecord::STATETAXSTRING, &SetRepRecord::STATETAXSTRING1);
        // The state caption decides for the whole set: if foreign_tax_word accepts it, the
        // captions below are replaced in one go, otherwise they are all left as they stand.
        if (data::foreign_tax_word(tax, clip(state))) {
            state = std::string(words.state_word);
            // The flag comes from this tab's prompts, the word itself from the tax system, so a
            // tab can leave its GST caption unchanged.
            if (t.second_word) field(&SetRepRecord::GSTSTRING, &SetRepRecord::GSTSTRING1) = std::string(words.second_word);
            if (!t.abn_word.empty()) field(&SetRepRecord::ABNSTRING, &SetRepRecord::ABNSTRING1) = std::string(t.abn_word);
        }
        // Stands outside the test above and so applies on each pass; where such a word exists,
        // another text typed into this caption does not last.
        if (!t.abn_always.empty()) field(&SetRepRecord::ABNSTRING, &SetRepRecord::ABNSTRING1) = std::string(t.abn_always);
    }

    // Rewrites the delivery prompts from two words of the tax system. These texts replace the ones
    // given in Declare as soon as Rules runs, so a change of wording made in Declare alone would
    // not be seen.
    void delivery_wording() {
        auto& w = win();
        const data::TaxSystemInfo& words = data::tax_info(SET.DISPLAYTAXTYPE);
        const std::string thing(words.shipping), ship(words.ship);
        w.set_text("?SER:PRINTSHIPPING", " Print " + thing + " Adddress on Invoices/CMs.");
        w.set_text("?SER:PRINTCUSTOMERSHIPPINGADDRESS", " Print Customer " + thing + " on Purchase Orders.");
        w.set_text("?SER:PRINTCUSTOMERSHIPPINGLABEL", " Print " + thing + " Labels for Invoices.");
        w.set_text("?SER:DISPLAYLABEL1TYPE:PROMPT", "Select " + thing + " Label Size:");
        w.set_text("?SER:NOCOMPANYADDRESS", " Do Not Print Return Address on " + thing + " Labels.");
        w.set_text("?SER:CUSTOMERLABELCOPIES:PROMPT", " Customer Address/" + thing + " Labels:");
        // With "Ship" as the word this gives "Ship:" here and "Ship To:" for the two prompts
        // below.
        w.set_text("?SER:SHIPPINGSTRING:PROMPT", ship + ":");
        w.set_text("?SER:INGROUP2STRING:PROMPT", ship + " To:");
        w.set_text("?SER:INGROUP2STRING1:PROMPT", ship + " To:");
        // The other system's word gives way; a caption of the user's own stays.
        if (data::foreign_shipping_word(data::tax_system(SET.DISPLAYTAXTYPE), clip(SER.SHIPPINGSTRING)))
            SER.SHIPPINGSTRING = thing + ":";
    }

    // Started by INIT in Init and ended by KILL in Kill; its queue is read once, when the form
    // opens.
    APIPRINTERCLASS printers_;
    // The rows behind the three printer combos. The window refers to this queue, so it has to live
    // as long as the form.
    rt::ui::Queue printer_names_;
    // True only between a successful claim in Init and its release in Kill.
    bool holder_ = false;
};

// The constant exists for its initialiser, which registers the procedure while the program starts,
// before a menu can ask for it.
const bool registered = rt::register_procedure({"UPD:SETREP", "Setup", "Report Setup...", UPD_SETREP, "Upd:SetRep"});

}  // namespace

}  // namespace tables::setup

// The right is checked before the form is constructed, so a refused user neither claims the holder
// nor disturbs the global request.
void UPD_SETREP() {
    if (!data::may_use("Upd:SetRep")) return;
    tables::setup::ReportSetupForm f;
    f.Execute();
}
