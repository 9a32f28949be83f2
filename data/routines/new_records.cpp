/*
 * Fills one file's record buffer with starting values from the SET buffer, today's date and fixed
 * texts; it saves nothing. Apart from some stock fields, the assignments overwrite what the buffer
 * holds, so the call belongs before typed or imported values go in.
 */
#include "data/routines/new_records.h"

#include "data/dictionary/dictionary.h"
#include "platform/rt/date.h"
#include "platform/rt/strings.h"

namespace data {

void prime_new_record(FileId file) {
    switch (file) {
    case FileId::STOCK: {
        STO.Taxable = SET.AUTOTAXITEM;
        STO.GST = SET.AUTOTAXITEM;
        STO.DateAdded = rt::TODAY();
        STO.DoNotTrackStock = SET.DONOTTRACKSTOCK;
        // The stock field receives 1, not the setup's figure: a setup markup of 25 still stores 1.
        // With 0 in the setup, this field and MinAmount keep what the buffer had.
        if (SET.INVENTORYMARKUP > 0) STO.INVENTORYMARKUP = 1;
        if (SET.MINAMOUNT > 0) STO.MinAmount = SET.MINAMOUNT;
        std::string* names[] = {&STO.Price1, &STO.Price2, &STO.Price3, &STO.Price4, &STO.Price5, &STO.Price6};
        const std::string* setup[] = {&SET.PRICE1, &SET.PRICE2, &SET.PRICE3, &SET.PRICE4, &SET.PRICE5, &SET.PRICE6};
        // Both arrays must keep the same order, as index i pairs a stock price name with its setup
        // name. A name already in the buffer wins, and a blank setup name copies nothing.
        for (int i = 0; i < 6; ++i)
            if (rt::CLIP(*names[i]).empty() && !rt::CLIP(*setup[i]).empty()) *names[i] = rt::CLIP(*setup[i]);
        break;
    }
    case FileId::CUSTOMER:
        CUS.CurrencySymbol = rt::CLIP(SET.CURRENCYSYMBOL);
        CUS.DisplayCurrencySymbolOther = rt::CLIP(SET.DISPLAYCURRENCYSYMBOLOTHER);
        CUS.DisplayCurrencyType = rt::CLIP(SET.DISPLAYCURRENCYTYPE);
        CUS.CurrencyRate = 1.0;
        CUS.Date = rt::TODAY();
        CUS.DisplayPaymentTerms = "Cash";
        CUS.DisplayPaymentTerms1 = "Cash";
        CUS.DefaultPriceLabel = "NONE";
        break;
    case FileId::VENDOR:
        VEN.DisplayCurrencySymbolOther = rt::CLIP(SET.DISPLAYCURRENCYSYMBOLOTHER);
        VEN.CurrencySymbol = rt::CLIP(SET.CURRENCYSYMBOL);
        VEN.DisplayCurrencyType = rt::CLIP(SET.DISPLAYCURRENCYTYPE);
        VEN.CurrencyRate = 1.0;
        break;
    case FileId::ACCOUNT:
        ACC.Date = rt::TODAY();
        ACC.DisplayPaymentTerms = "Cash";
        break;
    case FileId::CHCKBOOK: CHE.Date = rt::TODAY(); break;
    case FileId::FINANCE: FIN.Date = rt::TODAY(); break;
    case FileId::VENFIN:
        VEF.Date = rt::TODAY();
        VEF.DISPLAYPAYMENTTERMS = "Cash";
        break;
    default: break;
    }
}

}  // namespace data
