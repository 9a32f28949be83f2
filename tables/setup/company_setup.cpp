// The company setup form: record 1 of SETUP, with live wording by the tax system and options.
#include <atomic>

#include "data/dictionary/dictionary.h"
#include "data/tax/tax_system.h"
#include "data/globals/globals.h"
#include "data/routines/rights.h"
#include "data/routines/win_routine.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/dialogs.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/devices/devices.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/setup/setup.h"

namespace tables::setup {

using abc::Level;

namespace {

// All of these go to the menu thread. The "saved" events are posted when OK is accepted, the
// "closed" ones when the form ends, after a Cancel too. The numbers are a contract with whoever
// handles them there.
constexpr int kEventSetupSaved1 = 1028, kEventSetupSaved2 = 1030, kEventSetupSaved3 = 1029;
constexpr int kEventSetupClosed1 = 1044, kEventSetupClosed2 = 1045;

// The symbols are spelled as UTF-8 bytes, so the encoding of the source file cannot alter them.
// They must stay byte for byte equal to those in the currency drop-down, because currency_symbol
// compares the whole choice text.
const std::string kEuro = "\xE2\x82\xAC";
const std::string kPound = "\xC2\xA3";

// The number of the thread that has the setup form open, or 0 when there is none. It is shared by
// all threads, hence atomic: two forms starting at once cannot both find it free.
std::atomic<int> setup_holder{0};

std::string clip(const std::string& s) { return rt::CLIP(s); }

// A picture of nothing but blanks counts as missing, so an entry is never given an empty one: "
// " with the fallback "@n-12.2" gives "@n-12.2".
std::string picture_or(const std::string& picture, const char* fallback) {
    std::string p = clip(picture);
    return p.empty() ? fallback : p;
}

// The money and date pictures of the whole process, from the SET buffer of this thread.
void compute_pictures() {
    // WIN_ROUTINE has no parameters and takes its task from GLO.WINROUTINE, so the number must be
    // set right before each call. SET must already hold the setup the pictures are wanted for.
    GLO.WINROUTINE = 1;
    WIN_ROUTINE();
    GLO.WINROUTINE = 4;
    WIN_ROUTINE();
}

const FormSpec& setup_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:SetUp";
        // The three captions are the same, so the user sees no difference when PrimeUpdate turns
        // the change into an insert.
        f.caption = "Setup Quorvix...";
        f.caption_insert = "Setup Quorvix...";
        f.caption_change = "Setup Quorvix...";
        f.file = data::FileId::SETUP;
        // SETREP is needed by adapt_document_captions on OK, SHIPPING by the shipping lookup on
        // the tax tab.
        f.related = {data::FileId::SETREP, data::FileId::SHIPPING};
        // One help topic for each of the four tabs, in the order in which Declare lists them.
        f.tab_topics = {"idh_updsetupcompany.htm", "idh_updsetuptaxes.htm", "idh_updsetupinventory.htm",
                        "idh_updsetupemail.htm"};
        f.first_field = "?SET:LASTNAME:PROMPT";
        // The password is kept out of the entry history, so it cannot be recalled from there into
        // the field.
        f.no_history = {"?SET:UPSPASSWORD"};
        f.buttons.ok_text = "Ok";
        f.buttons.ok_tip = "Save Setup Information and Return...";
        f.buttons.help_tip = "Display Help Window...";
        return f;
    }();
    return s;
}

thread_local SetUpRecord setup_history;

// Builds the contents of the email tab apart from Declare because ten of its items come from a
// loop: five check boxes, then a subject and a message for each of five kinds of mail, 15 items in
// all.
std::vector<form::Item> mail_items() {
    using namespace form;
    std::vector<Item> mail = {
        Check{"?SET:MAKEPDF", " Attach Invoices, Credit Memos, and POs to Email.", SET.MAKEPDF},
        Check{"?SET:EMAILREPORTNO", " Add Invoice #, CM #, and PO # to Subject Line.", SET.EMAILREPORTNO},
        Check{"?SET:EMAILDISPLAYBUSINESSADDRESS", " Display Business Address in Email.",
              SET.EMAILDISPLAYBUSINESSADDRESS},
        Check{"?SET:EMAILMESSAGELOCATION", " Display Email Message on Bottom of Email.", SET.EMAILMESSAGELOCATION},
        Check{"?SET:EMAILPOPUPMESSAGE", " PopUp Email Message Prior to Sending.", SET.EMAILPOPUPMESSAGE},
    };
    // The last two members point at the fields of SET and hold no text, so the items made from
    // them edit the record itself.
    struct Part {
        const char *subject_name, *message_name, *prompt, *text;
        std::string *subject, *message;
    };
    // This table must not become static: SET is the buffer of the running thread, and a table kept
    // from the first call would go on pointing at that thread's fields.
    const Part parts[] = {
        {"?SET:EMAILCATALOGESUBJECT", "?SET:EMAILCATALOGEMESSAGE", "Catalog Subject:", "Catalog Email Message",
         &SET.EMAILCATALOGESUBJECT, &SET.EMAILCATALOGEMESSAGE},
        {"?SET:EMAILCMSUBJECT", "?SET:EMAILCMMESSAGE", "Memo Subject:", "Credit Memo Email Message",
         &SET.EMAILCMSUBJECT, &SET.EMAILCMMESSAGE},
        {"?SET:EMAILFINANCESUBJECT", "?SET:EMAILFINANCEMESSAGE", "Finance Subject:",
         "Customer Finance Email Message", &SET.EMAILFINANCESUBJECT, &SET.EMAILFINANCEMESSAGE},
        {"?SET:EMAILINVOICESUBJECT", "?SET:EMAILINVOICEMESSAGE", "Invoice Subject:", "Invoice Email Message",
         &SET.EMAILINVOICESUBJECT, &SET.EMAILINVOICEMESSAGE},
        {"?SET:EMAILPOSUBJECT", "?SET:EMAILPOMESSAGE", "PO Subject:", "Purchase Order Email Message",
         &SET.EMAILPOSUBJECT, &SET.EMAILPOMESSAGE},
    };
    // Each subject is followed by its own message, so the pairs stand together in the order of the
    // table.
    for (const auto& p : parts) {
        mail.push_back(Field{p.prompt, p.subject_name, *p.subject, "@s254"});
        mail.push_back(Memo{p.text, p.message_name, *p.message});
    }
    return mail;
}

class SetupForm : public FormFrame {
public:
    SetupForm() : FormFrame(setup_spec(), &setup_history) {}

    Level Init() override {
        // The exchange expects 0 and, when it fails, writes the number it found into this
        // variable. If thread 3 has the form open and thread 5 tries, none changes from 0 to 3,
        // and the focus event goes to thread 3.
        int none = 0;
        if (!setup_holder.compare_exchange_strong(none, rt::THREAD())) {
            // One setup form at a time: the open one comes to the front.
            rt::POST(rt::Event::GainFocus, 0, none);
            // The answer is set here because the base Init, and with it the normal course of the
            // form, is skipped; the caller sees a cancelled form.
            GLOBALRESPONSE = abc::Response::Cancelled;
            return Level::Fatal;
        }
        // Set only by the form that won the slot. Kill looks at it, so a refused form cannot free
        // the slot of the one still open.
        holder_ = true;
        // Whatever the caller asked for is replaced by a change, as there is just the one record
        // to edit.
        GLOBALREQUEST = abc::Request::Change;
        return FormFrame::Init();
    }

    // Loads record 1 before the base method runs, so that method already finds the right record
    // and, where there was none to fetch, the insert request.
    Level PrimeUpdate() override {
        SET.RECORDNO = 1;
        if (data::access(data::FileId::SETUP)->TryFetch(SET_RecordNo_Key) != Level::Benign) {
            // No company setup yet: OK stores record 1 instead of failing on a missing record.
            SET = {};
            // The number has to be set again because clearing the buffer wiped it as well.
            SET.RECORDNO = 1;
            Request = abc::Request::Insert;
        }
        return FormFrame::PrimeUpdate();
    }

    // The order matters: the form is closed first, then the pictures are computed from the stored
    // record, then the menu is told, and last the slot is freed for another thread.
    Level Kill() override {
        // Read before the base Kill, which closes the form and may reset the flag. A form refused
        // in Init opened no files, so it neither recomputes pictures nor posts events.
        bool opened = FilesOpened;
        Level l = FormFrame::Kill();
        if (l == Level::Benign && opened) {
            // The process's pictures follow the stored setup again (a Cancel drops the edits).
            auto* setup = data::access(data::FileId::SETUP);
            // The fetch below overwrites SET, so its contents are put aside and given back once
            // the pictures are done.
            int saved = setup->SaveBuffer();
            SET.RECORDNO = 1;
            // Rules has been computing the pictures from the edits on screen, so they may differ
            // from what is stored. This must happen before the buffer is restored, because
            // compute_pictures reads SET. If the fetch fails, the pictures stay as they are.
            if (setup->TryFetch(SET_RecordNo_Key) == Level::Benign) compute_pictures();
            setup->RestoreBuffer(saved);
            // Posted after OK and Cancel alike, since the pictures may have changed back in either
            // case.
            rt::POST(kEventSetupClosed1, 0, kMenuThread);
            rt::POST(kEventSetupClosed2, 0, kMenuThread);
        }
        // Clearing holder_ along with the slot means a second Kill cannot free a slot that another
        // thread has taken in the meantime.
        if (holder_) setup_holder.store(0);
        holder_ = false;
        return l;
    }

    // The focus event may come from the Init of a second setup form that was turned away. A
    // minimized window is restored, any other is activated, and the frame then handles the event
    // as usual.
    Level TakeWindowEvent() override {
        if (win().event() == rt::Event::GainFocus) {
            if (win().iconized()) win().restore();
            else win().activate();
        }
        return FormFrame::TakeWindowEvent();
    }

protected:
    // The items are bound to the fields of SET, so what the user enters lands in the record. Rules
    // and AfterAccepted find the controls by the names given here, with ":PROMPT" added for a
    // prompt; renaming a control means changing it there too.
    std::vector<form::Item> Declare() override {
        using namespace form;
        // The update function lets the user maintain shipping methods from within the lookup; it
        // calls that form by its registered name.
        LookupList shipping{.file = data::FileId::SHIPPING,
                            .order = &SHI_ShippingMethod_Key,
                            .format = "80L(2)@s20@",
                            .columns = {rt::ui::bind(SHI.SHIPPINGMETHOD)},
                            .update = [] { call_by_name("UPD:SHIPPINGMETHOD"); }};
        // clang-format off
        return {Sheet{"?CURRENTTAB", {
            Tab{"?TAB1", "Co&mpany", "Enter Company Information...", {
                Group{"?COMPANYGROUP", "Company Information", {
                    Field{"Last Name:", "?SET:LASTNAME", SET.LASTNAME, "@s15"},
                    Field{"First:", "?SET:FIRSTNAME", SET.FIRSTNAME, "@s10"},
                    Field{"Company:", "?SET:COMPANYNAME", SET.COMPANYNAME, "@s50"},
                    Field{"Address 1:", "?SET:ADDRESS", SET.ADDRESS, "@s40"},
                    Field{"Address 2:", "?SET:ADDRESS2", SET.ADDRESS2, "@s40"},
                    Field{"Address 3:", "?SET:ADDRESS3", SET.ADDRESS3, "@s40"},
                    Field{"City:", "?SET:CITY", SET.CITY, "@s25"},
                    Field{"ST:", "?SET:STATE", SET.STATE, "@s3"},
                    Field{"County:", "?SET:COUNTY", SET.COUNTY, "@s20"},
                    Field{"Postal Code:", "?SET:ZIPCODE", SET.ZIPCODE, "@s10"},
                    Field{"Country:", "?SET:COUNTRY", SET.COUNTRY, "@s25"},
                    Field{"Phone #:", "?SET:PHONENO", SET.PHONENO, "@s30"},
                    Field{"Fax #:", "?SET:FAXNO", SET.FAXNO, "@s30"},
                    Field{"Email:", "?SET:EMAILADDRESS", SET.EMAILADDRESS, "@s40"},
                    Field{"Web Site:", "?SET:WEBSITEADDRESS", SET.WEBSITEADDRESS, "@s50"},
                }},
                Group{"?MISCGROUP", "Miscellaneous Items", {
                    Check{"?SET:REDLINECUSTOMER", " RedLine Open Customer Accounts.", SET.REDLINECUSTOMER},
                    Check{"?SET:REDLINEINVENTORY", " RedLine Minimum Inventory OnHand.", SET.REDLINEINVENTORY},
                    Check{"?SET:REDLINEINVOICE", " RedLine UnPaid Invoices.", SET.REDLINEINVOICE},
                    Check{"?SET:REDLINEPURCHASEORDER", " RedLine UnPaid Purchase Orders.", SET.REDLINEPURCHASEORDER},
                    Check{"?SET:REDLINEBUSINESSEXPENSES", " RedLine Due Business Expenses", SET.REDLINEBUSINESSEXPENSES},
                    Check{"?SET:SPREADSHEETSTYLE", " Display Tables as Spread Sheets.", SET.SPREADSHEETSTYLE},
                    Check{"?SET:SETSCROLLBAR", " Turn On ScrollBar for Tables.", SET.SETSCROLLBAR},
                    Check{"?SET:TOOLTIPOFF", " Turn On Tool Tips.", SET.TOOLTIPOFF},
                    Check{"?SET:TURNOFFBACKUP", " Backup Data Files when exiting Program.", SET.TURNOFFBACKUP},
                    Check{"?SET:ACCESSINVOICEPO", " Access Invoices created by POs.", SET.ACCESSINVOICEPO},
                    Check{"?SET:HIDEPAIDINVOICES", " Hide Paid In Full on Invoice Table.", SET.HIDEPAIDINVOICES},
                    Check{"?SET:HIDEPAIDPURCHASEORDERS", " Hide Paid in Full on Purchase Order Table.",
                          SET.HIDEPAIDPURCHASEORDERS},
                    Check{"?SET:NEWINVOICEASQUOTE", " Start New Invoice as a Quote.", SET.NEWINVOICEASQUOTE},
                }},
                Group{"?COLORGROUP", "Windows Colors", {
                    Label{"?WALLPAPERLABEL", "Select Type WallPaper:"},
                    Button{"?WALLPAPERBUTTON", "WallPaper", "Select Background for program..."},
                    Label{"?COLORLABEL", "Select Color for Windows:"},
                    Button{"?COLORBUTTON", "Color", "Select Background Color for Update Windows..."},
                }},
            }},
            Tab{"?TAB2", "Ta&xes", "Enter Tax/Misc Options...", {
                Group{"?TAXGROUP", "Taxes", {
                    Drop{"Select Your Global Tax System:", "?SET:DISPLAYTAXTYPE", SET.DISPLAYTAXTYPE,
                         data::tax_system_choices()},
                    Check{"?SET:GRADUATEDTAX", " Graduated Tax.", SET.GRADUATEDTAX},
                    Field{"Base Tax:", "?SET:GRADUATEDTAXBASE", SET.GRADUATEDTAXBASE, "@n-12.2"},
                    Field{"Overage Tax:", "?SET:GRADUATEDTAXAMOUNT", SET.GRADUATEDTAXAMOUNT, "@n-12.5"},
                    Rate{"Global State Tax:", "?SET:CUSTOMERTAXRATE", SET.CUSTOMERTAXRATE, "@n-12.5"},
                    Rate{"Global County Tax:", "?SET:CUSTOMERCOUNTYTAXRATE", SET.CUSTOMERCOUNTYTAXRATE, "@n-12.5"},
                    Rate{"Global GST Rate:", "?SET:GST", SET.GST, "@n-12.5"}.hidden(),
                    Rate{"Global City Tax:", "?SET:CUSTOMERCITYTAXRATE", SET.CUSTOMERCITYTAXRATE, "@n-12.5"},
                    Field{"GST #:", "?SET:GSTNUMBER", SET.GSTNUMBER, "@s20"},
                    Field{"ABN #:", "?SET:ABNUMBER", SET.ABNUMBER, "@s20"},
                    Check{"?SET:TAXPURCHASEORDER", " Figure Tax on Purchase Orders.", SET.TAXPURCHASEORDER},
                    Check{"?SET:AUTOTAXITEM", " Tax All Items in Inventory.", SET.AUTOTAXITEM},
                    Check{"?SET:TAXSHIPPING", " Tax Shipping Charges.", SET.TAXSHIPPING},
                    Check{"?SET:TAXABLE", " Tax Labor Charges.", SET.TAXABLE},
                }},
                Group{"?CURRENCYGROUP", "Currency", {
                    Drop{"Currency Format:", "?SET:DISPLAYCURRENCYTYPE", SET.DISPLAYCURRENCYTYPE,
                         "x,xxx.xx|x.xxx,xx|xxx.xxx|xxxxxx"},
                    Drop{"Currency Symbol:", "?SET:DISPLAYCURRENCYSYMBOLOTHER", SET.DISPLAYCURRENCYSYMBOLOTHER,
                         "$ - Dollar|\xE2\x82\xAC - Euro|\xC2\xA3 - Pound|O - Other"},
                    Field{"Enter Currency Symbol:", "?SET:CURRENCYSYMBOL", SET.CURRENCYSYMBOL, "@s3"},
                    Check{"?SET:CURRENCYLOCATION", " Locate Symbol on End of Currency?", SET.CURRENCYLOCATION},
                    Drop{"Date Type Format:", "?SET:DISPLAYDATENAME", SET.DISPLAYDATENAME,
                         "mm/dd/yyyy|dd/mm/yyyy|yyyy/mm/dd|mm-dd-yyyy|dd-mm-yyyy|yyyy-mm-dd|mm,dd,yyyy|dd,mm,yyyy|"
                         "yyyy,mm,dd|mm.dd.yyyy|dd.mm.yyyy|yyyy.mm.dd"},
                }},
                Group{"?CASHGROUP", "Cash Drawer", {
                    Check{"?SET:USECASHDRAWER", " Use Cash Drawer for transactions.", SET.USECASHDRAWER},
                    Field{"Esc Code:", "?SET:ESCCASH1", SET.ESCCASH1, "@s3"},
                    Field{"", "?SET:ESCCASH2", SET.ESCCASH2, "@s3"},
                    Field{"", "?SET:ESCCASH3", SET.ESCCASH3, "@s3"},
                    Drop{"Port:", "?SET:CASHPORT", SET.CASHPORT, "LPT1|LPT2|LPT3|COM1|COM2|COM3|COM4"},
                    Label{"?CASHPORTDEVICE", ""},
                }},
                Group{"?SHIPPINGGROUP", "Shipping", {
                    Lookup{"Select Shipping:", "?SET:SHIPPINGMETHOD", SET.ShippingMethod, shipping},
                    Check{"?SET:USESHIPPINGPERCENT", " Use PerCent for Shipping Charge.", SET.USESHIPPINGPERCENT},
                    Check{"?SET:ALWAYSSHIPPING", " Always Charge Shipping.", SET.ALWAYSSHIPPING},
                    Field{"Global Shipping Charge:", "?SET:SHIPPINGAMOUNT", SET.SHIPPINGAMOUNT, "@n-12.2"},
                    Label{"?SHIPPINGPERCENT", "%"}.hidden(),
                }},
                Group{"?USPSGROUP", "USPS Information", {
                    Field{"Server Name:", "?SET:UPSSERVERNAME", SET.UPSSERVERNAME, "@s40"},
                    Field{"UserID:", "?SET:UPSUSERID", SET.UPSUSERID, "@s20"},
                    Field{"Password:", "?SET:UPSPASSWORD", SET.UPSPASSWORD, "@s20"},
                }},
            }},
            Tab{"?TAB3", "&Inventory", "Enter Inventory Options...", {
                Group{"?INVENTORYGROUP", "Inventory", {
                    Label{"?PRICEHEADINGS", "Enter the Price Headings for Tables and Reports:"},
                    Field{"Price 1:", "?SET:PRICE1", SET.PRICE1, "@s10"},
                    Field{"Price 2:", "?SET:PRICE2", SET.PRICE2, "@s10"},
                    Field{"Price 3:", "?SET:PRICE3", SET.PRICE3, "@s10"},
                    Field{"Price 4:", "?SET:PRICE4", SET.PRICE4, "@s10"},
                    Field{"Price 5:", "?SET:PRICE5", SET.PRICE5, "@s10"},
                    Field{"Price 6:", "?SET:PRICE6", SET.PRICE6, "@s10"},
                    Field{"Set Global Inventory Mark Up Per Cent:", "?SET:INVENTORYMARKUP", SET.INVENTORYMARKUP,
                          "@n-10.2"},
                    Label{"?MARKUPPERCENT", "%"},
                    Field{"Set Global Minimum Amount On Hand:", "?SET:MINAMOUNT", SET.MINAMOUNT, "@n-12.2"},
                    Field{"Set Minimum Quantities for adding Items to INVs, CMs and POs:", "?SET:QUANTITY",
                          SET.QUANTITY, "@n-12.2"},
                    Check{"?SET:DONOTTRACKSTOCK", " Do Not Track Inventory on Hand.", SET.DONOTTRACKSTOCK},
                    Check{"?SET:ADDBACKORDERPRICE", " Add BackOrder Price to Total Price on Invoices.",
                          SET.ADDBACKORDERPRICE},
                    Check{"?SET:HIDECOST", " Hide Cost values on Display Tables for Inventory Cost.", SET.HIDECOST},
                    Check{"?SET:PROHIBITESELLING", " Prohibit Selling of Items Less than Minimum On Hand.",
                          SET.PROHIBITESELLING},
                    Check{"?SET:USESHORTDESCRIPTION", " Use Short Description for Invoices && CMs.",
                          SET.USESHORTDESCRIPTION},
                    Check{"?SET:USESHORTDESCRIPTIONPO", " Use Short Description on Purchase Orders.",
                          SET.USESHORTDESCRIPTIONPO},
                    Check{"?SET:ADDNEWITEMSTOSTOCK", " Add New Items in Invoice to Inventory.", SET.ADDNEWITEMSTOSTOCK},
                    Check{"?SET:USEAVERAGECOST", " Use Average Cost Method for Cost totals.", SET.USEAVERAGECOST},
                }},
                Group{"?RESTOCKGROUP", "Restocking", {
                    Check{"?SET:ALWAYSRESTOCKFEE", " Always Charge Restocking Fee.", SET.ALWAYSRESTOCKFEE},
                    Check{"?SET:USERESTOCKINGPERCENT", " Use PerCent for Restocking.", SET.USERESTOCKINGPERCENT},
                    Field{"Global Restocking Fee:", "?SET:RESTOCKINGFEE", SET.RESTOCKINGFEE, "@n-12.2"},
                    Label{"?RESTOCKPERCENT", "%"}.hidden(),
                }},
                Group{"?CHARGESGROUP", "Miscellaneous Charges", {
                    Field{"Labor Header:", "?SET:LABORCHARGESTRING", SET.LABORCHARGESTRING, "@s20"},
                    Field{"Hourly Labor Rate:", "?SET:LABORRATE", SET.LABORRATE, "@n-12.2"},
                    Field{"Global Finance Charge:", "?SET:FINANCECHARGE", SET.FINANCECHARGE, "@n-10.2"},
                    Label{"?FINANCEPERCENT", "%"},
                    Field{"Labor Text:", "?SET:LABORGLOBALTEXT", SET.LABORGLOBALTEXT, "@s100"},
                }},
            }},
            Tab{"?TAB4", "&Email", "Enter Email Information for Reports...", {
                Group{"?EMAILGROUP", "Miscellaneous Email Settings", mail_items()},
            }},
        }}};
        // clang-format on
    }

    // other_symbol_ must match the stored choice before currency_symbol looks at it. Left false
    // with "O - Other" stored, it would look like a fresh switch to that choice, and the stored
    // symbol would be cleared.
    void OnShow() override {
        win().edit("?SET:UPSPASSWORD")->password = true;
        // A symbol stored with the choice "Other" stays as stored when the form opens.
        other_symbol_ = clip(SET.DISPLAYCURRENCYSYMBOLOTHER) == "O - Other";
    }

    // Brings fields, wording and states into line with the current choices. It changes SET as well
    // as the window, and may run any number of times: with the same choices, a further run ends in
    // the same result.
    void Rules() override {
        auto& w = win();
        // Cash drawer; the port's device as the port map gives it.
        bool drawer = SET.USECASHDRAWER != 0;
        // Without a cash drawer its codes and port are emptied, not just disabled, so none of them
        // is stored. Switching the drawer off and on again therefore means entering them anew.
        if (!drawer) {
            SET.ESCCASH1.clear();
            SET.ESCCASH2.clear();
            SET.ESCCASH3.clear();
            SET.CASHPORT.clear();
        }
        for (const char* c : {"?SET:ESCCASH1:PROMPT", "?SET:ESCCASH1", "?SET:ESCCASH2", "?SET:ESCCASH3",
                              "?SET:CASHPORT:PROMPT", "?SET:CASHPORT", "?CASHPORTDEVICE"})
            w.set_disabled(w.feq(c), !drawer);
        // A blank port is not looked up at all. The label shows the device in parentheses, or
        // nothing when the port map has none for it.
        std::string port = clip(SET.CASHPORT);
        std::string device = port.empty() ? std::string() : devices::device_path(port);
        w.set_text("?CASHPORTDEVICE", device.empty() ? "" : "(" + device + ")");
        // The tax system gives the shipping wording the next rule uses.
        tax_rules();
        // Per cent wins over the tax system's wording: ticked, the prompt is "Global Per Cent
        // Rate:" and the sign appears; otherwise the prompt is the one tax_rules left in
        // shipping_prompt_, which is why that call comes first.
        bool percent = SET.USESHIPPINGPERCENT != 0;
        w.set_hidden(w.feq("?SHIPPINGPERCENT"), !percent);
        w.set_text("?SET:SHIPPINGAMOUNT:PROMPT", percent ? "Global Per Cent Rate:" : shipping_prompt_);
        bool restock_percent = SET.USERESTOCKINGPERCENT != 0;
        w.set_text("?SET:RESTOCKINGFEE:PROMPT", restock_percent ? "Global Per Cent Rate:" : "Global Restocking Charge:");
        w.set_hidden(w.feq("?RESTOCKPERCENT"), !restock_percent);
        // The two options exclude each other. The second is set to 0 as well as disabled, because
        // a tick left in a disabled box would be stored and the user could not remove it.
        if (SET.ADDNEWITEMSTOSTOCK == 1) SET.PROHIBITESELLING = 0;
        w.set_disabled(w.feq("?SET:PROHIBITESELLING"), SET.ADDNEWITEMSTOSTOCK == 1);
        // With documents attached as PDF, both options about the email's own text are switched off
        // in the record too, for the same reason.
        if (SET.MAKEPDF) {
            SET.EMAILMESSAGELOCATION = 0;
            SET.EMAILDISPLAYBUSINESSADDRESS = 0;
        }
        w.set_disabled(w.feq("?SET:EMAILMESSAGELOCATION"), SET.MAKEPDF != 0);
        w.set_disabled(w.feq("?SET:EMAILDISPLAYBUSINESSADDRESS"), SET.MAKEPDF != 0);
        currency_symbol();
        // The tracking account serves USPS methods only.
        w.set_disabled(w.feq("?USPSGROUP"), clip(SET.ShippingMethod).substr(0, 4) != "USPS");
        // Pictures of the number entries, then the process's pictures from this buffer. The
        // rates keep their declared picture, the same for every rate on the tab (the exchange
        // variables' rate picture drops the leading zero, or every place with no decimals).
        for (const char* c : {"?SET:QUANTITY", "?SET:RESTOCKINGFEE", "?SET:LABORRATE", "?SET:MINAMOUNT"})
            w.set_picture(c, picture_or(GLO.CURRENCYNAME, "@n-12.2"));
        // These two entries are percentages, so they use the other picture variable and a narrower
        // fallback than the amounts above.
        for (const char* c : {"?SET:INVENTORYMARKUP", "?SET:FINANCECHARGE"})
            w.set_picture(c, picture_or(GLO.CURRENCYNAME6, "@n-10.2"));
        // The same field holds an amount or a percentage depending on the tick, so its picture has
        // to change along with its prompt.
        w.set_picture("?SET:SHIPPINGAMOUNT", percent ? picture_or(GLO.CURRENCYNAME6, "@n-10.2")
                                                     : picture_or(GLO.CURRENCYNAME, "@n-12.2"));
        // This works from the edits in the buffer, stored or not, so the whole process shows the
        // new formats while the form is open. Kill sets them back to the stored record.
        compute_pictures();
    }

    // Deals with the two buttons that open dialogs and with OK. Any other control falls through
    // without effect.
    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?WALLPAPERBUTTON")) {
            Update();
            // With no wallpaper stored the dialog starts in the wallpaper folder, otherwise at the
            // stored file. It works on a local copy, so cancelling leaves SET.WALLPAPER unchanged.
            // KeepDir stops browsing from moving the program's current directory, on which
            // relative paths such as this one depend.
            std::string file = clip(SET.WALLPAPER).empty() ? std::string("wallpaper/") : clip(SET.WALLPAPER);
            if (rt::FILEDIALOG("Select Wallpaper for Background...", file,
                               "BMP, JPG, GIF, PCX, WMF|*.bmp; *.jpg; *.gif; *.pcx; *.wmf|PNG|*.png",
                               rt::FileFlag::KeepDir | rt::FileFlag::LongName))
                SET.WALLPAPER = file;
            w.display();
        } else if (f == w.feq("?COLORBUTTON")) {
            Update();
            int32_t color = SET.COLOR;
            // A chosen colour is stored and shown at once. Cancelling the dialog is the way back
            // to the standard look: it stores 0, which here means no colour of one's own.
            if (rt::COLORDIALOG("Choose BackGround Color for Windows", color)) {
                SET.COLOR = color;
                w.set_background(0, color);
            } else {
                SET.COLOR = 0;
                w.set_background(0, -1);  // the window's own colour
            }
        } else if (f == w.feq("?OK")) {
            // The entries are brought into SET first, so that the check below judges what is on
            // the screen.
            Update();
            // A drawer needs its first escape code and a port; the second and third codes may stay
            // blank. Clipping makes a field of blanks count as empty.
            if (SET.USECASHDRAWER && (clip(SET.ESCCASH1).empty() || clip(SET.CASHPORT).empty())) {
                rt::MESSAGE("You need to enter the Escape Codes or Printer Port for the Cash Drawer.", "Excuse me...",
                            rt::Icon::Exclamation);
                // Selecting a control ends the frame's save: the drawer is set up first.
                w.select(w.feq("?SET:ESCCASH1"));
                // Leaving here also skips the captions and the events, so nothing is announced for
                // a setup that is not being saved.
                return;
            }
            // Runs only on OK, unlike the wording in tax_rules, which follows every choice: a
            // cancelled form must leave the documents' captions alone.
            adapt_document_captions();
            // Posting does not wait for the menu thread; it handles these when its turn comes. The
            // two "closed" events follow from Kill.
            for (int ev : {kEventSetupSaved1, kEventSetupSaved2, kEventSetupSaved3}) rt::POST(ev, 0, kMenuThread);
        }
    }

private:
    // A listed currency dictates its symbol and locks the entry, while "Other" opens it for
    // typing. A blank or unknown choice matches neither branch and leaves symbol and entry as they
    // are.
    void currency_symbol() {
        auto& w = win();
        std::string kind = clip(SET.DISPLAYCURRENCYSYMBOLOTHER);
        // The comparison uses the full text of the drop-down's choices, so a change to their
        // wording there must be repeated here, or that currency would no longer set its symbol.
        std::string symbol = kind == "$ - Dollar"          ? "$"
                             : kind == kEuro + " - Euro"   ? kEuro
                             : kind == kPound + " - Pound" ? kPound
                                                           : "";
        if (!symbol.empty()) {
            SET.CURRENCYSYMBOL = symbol;
            // Forgetting "Other" here makes a later return to it count as a new switch, which
            // starts with an empty entry.
            other_symbol_ = false;
            w.disable("?SET:CURRENCYSYMBOL:PROMPT");
            w.disable("?SET:CURRENCYSYMBOL");
        } else if (kind == "O - Other") {
            // The symbol is cleared only at the moment of switching. Going from "$ - Dollar" to "O
            // - Other" empties the "$" and sets the flag; if the user then types "kr", the next
            // run finds the flag set and keeps it.
            if (!other_symbol_) SET.CURRENCYSYMBOL.clear();
            other_symbol_ = true;
            w.enable("?SET:CURRENCYSYMBOL:PROMPT");
            w.enable("?SET:CURRENCYSYMBOL");
        }
    }

    // Adapts prompts, visible rows and some values to the chosen tax system. The words come from
    // tax_info; what is decided here is which rows they apply to.
    void tax_rules() {
        auto& w = win();
        const data::TaxSystem tax = data::tax_system(SET.DISPLAYTAXTYPE);
        // With this system nothing is touched: the window keeps the wording and rows it had, and
        // shipping_prompt_ keeps its last value.
        if (tax == data::TaxSystem::Other) return;
        const bool us = tax == data::TaxSystem::UnitedStates, australia = tax == data::TaxSystem::Australia;
        const data::TaxSystemInfo& words = data::tax_info(tax);
        // One word is fitted into all the shipping texts. Were it "Freight", the lookup would read
        // "Select Freight:" and the check box "Always Charge Freight."
        const std::string thing(words.shipping);
        w.set_text("?SHIPPINGGROUP", thing);
        w.set_text("?SET:SHIPPINGMETHOD:PROMPT", "Select " + thing + ":");
        w.set_text("?SET:USESHIPPINGPERCENT", "Use PerCent for " + thing + " Charge.");
        w.set_text("?SET:ALWAYSSHIPPING", "Always Charge " + thing + ".");
        w.set_text("?SET:TAXSHIPPING", "Tax " + thing + " Charges.");
        // Kept in a member and not put on the window here, because Rules decides afterwards
        // whether the per cent wording takes its place.
        shipping_prompt_ = "Global " + thing + " Charge:";

        // The second rate is SET:GST in the county rate's place beside PST; a county stands in
        // the addresses but in Canada.
        const bool gst_entry = words.gst, city = words.county_city;
        const bool county = tax != data::TaxSystem::CanadianGstPst && tax != data::TaxSystem::CanadianHst;
        const std::string second(words.second_rate_prompt), abn(words.second_number_prompt);
        // Graduated tax (United States): base and overage, or county and city rates.
        bool graduated = us && SET.GRADUATEDTAX;
        // The rates of the method not in use are set to 0, since their rows are hidden and would
        // otherwise be stored unseen. A county rate of 1.5 becomes 0 when graduated tax is ticked;
        // unticking it clears base and overage instead. Outside the United States neither pair is
        // touched.
        if (graduated) {
            SET.CUSTOMERCOUNTYTAXRATE = 0;
            SET.CUSTOMERCITYTAXRATE = 0;
        } else if (us) {
            SET.GRADUATEDTAXBASE = 0;
            SET.GRADUATEDTAXAMOUNT = 0;
        }
        // Elsewhere the box is hidden but its value stays. That does no harm to the rows below,
        // because graduated also requires the United States.
        w.set_hidden(w.feq("?SET:GRADUATEDTAX"), !us);
        show_row("?SET:GRADUATEDTAXBASE", graduated);
        show_row("?SET:GRADUATEDTAXAMOUNT", graduated);
        w.set_text("?SET:CUSTOMERTAXRATE:PROMPT", std::string(words.rate_prompt));
        // A system without a second rate has an empty prompt for it; graduated tax hides the
        // second rate even where a prompt exists.
        const bool second_shown = !second.empty() && !graduated;
        // The second rate's prompt stands on the row of the entry it names: the county rate's,
        // or the GST rate's own row.
        show_row("?SET:CUSTOMERCOUNTYTAXRATE", second_shown && !gst_entry);
        // The prompt goes to one of two rows: with gst set, the county rate's row is hidden and
        // the GST row gets the text; without it, the reverse. An empty text is not written to the
        // county rate's prompt.
        if (!second.empty() && !gst_entry) w.set_text("?SET:CUSTOMERCOUNTYTAXRATE:PROMPT", second);
        show_row("?SET:GST", gst_entry);
        if (gst_entry) w.set_text("?SET:GST:PROMPT", second);
        // The city rate needs both a system that has one and ordinary, not graduated, tax.
        show_row("?SET:CUSTOMERCITYTAXRATE", city && !graduated);
        w.set_text("?SET:GSTNUMBER:PROMPT", std::string(words.number_prompt));
        // The second number's row depends on its prompt alone: an empty prompt means the system
        // has no such number.
        show_row("?SET:ABNUMBER", !abn.empty());
        if (!abn.empty()) w.set_text("?SET:ABNUMBER:PROMPT", abn);
        w.set_text("?SET:STATE:PROMPT", std::string(words.state_prompt));
        // This is the county of the company's address on the first tab, not the county tax rate
        // handled above.
        show_row("?SET:COUNTY", county);
        // Cleared as well as hidden, so that a tick made under another tax system is not stored
        // out of sight.
        if (australia) SET.TAXSHIPPING = 0;
        w.set_hidden(w.feq("?SET:TAXSHIPPING"), australia);
    }

    // OK: the documents' tax captions follow the chosen tax system.
    void adapt_document_captions() {
        auto* rep = data::access(data::FileId::SETREP);
        // The report setup is edited in its shared buffer, so what was there is put aside and
        // given back at the end, whether or not the record was found.
        int saved = rep->SaveBuffer();
        SER.RECORDNO = 1;
        // Without a report setup record there are no captions to adapt, and the method ends
        // without a message.
        if (rep->TryFetch(SER_RecordNo_Key) == Level::Benign) {
            // The documents' state-tax caption becomes the tax system's word when it holds another
            // system's word; a caption of the user's own is kept.
            const data::TaxSystem tax = data::tax_system(SET.DISPLAYTAXTYPE);
            const data::TaxSystemInfo& info = data::tax_info(tax);
            if (data::foreign_tax_word(tax, clip(SER.STATETAXSTRING))) {
                SER.STATETAXSTRING = std::string(info.state_word);
                // The other captions change only together with the state-tax caption. If the user
                // has worded that one, these stay as they are too. Canadian GST with PST sets both
                // copies of each caption, the United States only the first GST one, and other
                // systems none.
                if (tax == data::TaxSystem::CanadianGstPst) {
                    SER.GSTSTRING = SER.GSTSTRING1 = std::string(info.second_word);
                    SER.ABNSTRING = SER.ABNSTRING1 = std::string(info.state_word);
                } else if (tax == data::TaxSystem::UnitedStates) {
                    SER.GSTSTRING = std::string(info.second_word);
                }
            }
            // The record is written even if no caption changed. A failure is only reported: the
            // method returns normally, and OK goes on to post its events.
            if (rep->TryUpdate() != Level::Benign)
                rt::MESSAGE("The report captions could not be saved: " + rt::ERROR(), "Setup Quorvix...",
                            rt::Icon::Exclamation);
        }
        rep->RestoreBuffer(saved, false);
    }

    // Whether the last choice seen was "Other"; currency_symbol uses it to tell a switch from a
    // repeated run.
    bool other_symbol_ = false;
    // True while this form, and not one on another thread, occupies setup_holder.
    bool holder_ = false;
    // The default stands until tax_rules supplies the tax system's wording.
    std::string shipping_prompt_ = "Global Shipping Charge:";
};

// The last argument is the same access key that UPD_SETUP checks below, so the two must be changed
// together.
const bool registered = rt::register_procedure({"UPD:SETUP", "Setup", "Company Setup...", UPD_SETUP, "Upd:SetUp"});

}  // namespace

}  // namespace tables::setup

// The right is checked before the form object exists, so a user without it neither sees a window
// nor takes the single setup slot.
void UPD_SETUP() {
    if (!data::may_use("Upd:SetUp")) return;
    tables::setup::SetupForm f;
    f.Execute();
}
