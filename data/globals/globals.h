#pragma once
// The exchange variables through which the libraries and the menu program hand values to each
// other.
//
// GLO holds the process-wide ones: one copy for all threads. A caller assigns the hand-off
// values and then calls the window, or starts the procedure, which copies what it needs when it
// begins. Their texts may be written by one thread while another reads them (a browse sets the
// customer number on every row change): each text is copied whole under a lock of its own. The request, response and mail-message variables are per thread.
//
// There is no login password here: the access-control layer checks logins itself, and a
// password never sits in a process-wide variable.
#include <cstdint>
#include <vector>

#include "data/globals/fixed_text.h"

namespace data {

struct GlobalVars {
    // ---- hand-off values ----
    int32_t INVOICENO = 0;
    int32_t CREDITMEMONO = 0;
    int32_t PURCHASEORDERNO = 0;
    int32_t CHECKNO = 0;
    Text<10> CUSTOMERNO;
    Text<40> VENDORNAME;
    Text<20> VENDORACCOUNTNO;
    Text<20> STOCKNO;
    Text<20> CATEGORY;
    int32_t STARTDATE = 0;
    int32_t ENDDATE = 0;
    int32_t ROW = 0;
    uint8_t NOCOPIES = 0;
    Text<1024> QBEFILTER;
    Text<1000> MEMOS;
    Text<30> SELECTSTRING;
    uint8_t STARTUP = 0;
    uint8_t TESTDATA = 0;
    uint8_t WINROUTINE = 0;
    uint8_t THREADNO = 0;
    uint8_t THREADNO1 = 0;
    uint8_t COPYFLAG = 0;
    uint8_t NEWINVOICE = 0;
    uint8_t NEWCREDITMEMO = 0;
    uint8_t NEWPURCHASEORDER = 0;
    uint8_t DEFAULTMEMO = 0;
    uint8_t SENDEMAIL = 0;

    // ---- display values (WIN_ROUTINE fills most of them) ----
    Text<40> CUSTOMERNAME;
    Text<40> CUSTOMERCOMPANY;
    Text<40> CUSTOMERADDRESS;
    Text<40> CUSTOMERADDRESS2;
    Text<40> CUSTOMERADDRESS3;
    Text<40> CUSTOMERCITYSTATEANDZIP;
    Text<40> CUSTOMERPHONENO;
    Text<20> CUSTOMERTAXNO;
    Text<40> CUSTOMEREMAILADDRESS;
    Text<40> CUSTOMERWEBSITEADDRESS;
    Text<10> SUPSCSVALUE;
    Text<40> SHIPPINGNAME;
    Text<40> SHIPPINGCOMPANY;
    Text<40> SHIPPINGADDRESS;
    Text<40> SHIPPINGADDRESS2;
    Text<40> SHIPPINGADDRESS3;
    Text<40> SHIPPINGCITYSTATEANDZIP;
    Text<40> SHIPPINGPHONENO;
    Text<40> VENDORADDRESS;
    Text<40> VENDORADDRESS2;
    Text<40> VENDORADDRESS3;
    Text<40> VENDORCITYSTATEANDZIP;
    Text<40> VENDORPHONENO;
    Text<40> VENDORPOCNAME;
    Text<40> VENDOREMAILADDRESS;
    Text<40> VENDORWEBSITEADDRESS;
    Text<10> VUPSCSVALUE;
    Text<15> CURRENCYNAME;
    Text<15> CURRENCYNAME1;
    Text<15> CURRENCYNAME2;
    Text<15> CURRENCYNAME3;
    Text<15> CURRENCYNAME4;
    Text<15> CURRENCYNAME5;
    Text<15> CURRENCYNAME6;
    Text<15> CURRENCYNAME7;
    Text<15> CURRENCYNAME8;
    Text<15> CURRENCYNAME9;
    Text<15> CURRENCYNAME10;
    Text<10> DATENAME;
    Text<20> GSTNUMBER;
    int32_t PAPERSIZE = 0;
    uint8_t PRINTPREVIEW = 0;
    uint8_t PRINTCHOICE = 0;

    // ---- kept for the menu program; nothing in the system reads them ----
    Text<12> LOGIN;
    Text<80> MAPITEMPDIRECTORY;
};

// The mail message of the e-mail procedures (one per thread).
struct MailMessage {
    LocalCText<254> TOADDRESS;
    LocalCText<254> FROM;
    LocalCText<254> SUBJECT;
    LocalCText<250000> MESSAGETEXT;
    LocalCText<80> PATHNAME;
    LocalCText<50> FILENAME;
    LocalCText<17> DATE;
    LocalCText<256> MESSAGEID;
    LocalCText<52> FILETYPE;
    LocalCText<12> MESSAGETYPE;
};

// A row of the access-control library's application queue.
struct AppNumEntry {
    int32_t APPNUM = 0;
};

// Clears every process-wide variable (the library's load does this first).
void clear_globals();

}  // namespace data

// ---- process-wide ----
extern data::GlobalVars GLO;
extern data::Text<20> AppNameDesc;
extern std::vector<data::AppNumEntry> AppNumQueue;
extern uint8_t MAPI_AVAILABLE;
extern data::CText<256> POSTBOXNAME;  // the mail profile: empty, the default one
extern int32_t MAPIOLE;
namespace STAG {
extern data::Text<512> SREFERENCE;
}

// ---- per thread: 0 and empty when a thread starts ----
extern thread_local uint8_t GLOBALREQUEST;   // abc::Request: 1 insert, 2 change, 3 delete, 4 select, 6 view
extern thread_local uint8_t GLOBALRESPONSE;  // abc::Response: 1 completed, 2 cancelled
extern thread_local int32_t VCRREQUEST;
extern thread_local data::MailMessage MM;
namespace G {
extern thread_local data::LocalText<4000> ImportExport_Field;
extern thread_local data::LocalText<80> ImportExport_Filename;
}  // namespace G
