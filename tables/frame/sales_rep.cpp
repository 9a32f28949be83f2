/*
 * Looks up the operator's login in the salesman file and returns the number and name found there,
 * or an empty pair when any step fails.
 */
#include "tables/frame/sales_rep.h"

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "platform/access/access.h"
#include "platform/rt/strings.h"

namespace tables {

SalesRep login_sales_rep() {
    SalesRep rep;
    if (security::ds_CurrentOperatorNumber(0) == 0) return rep;
    // Only the first ten characters of the login take part in the lookup.
    const std::string login = rt::CLIP(security::ds_CurrentLogin(0)).substr(0, 10);
    if (login.empty()) return rep;
    auto* sal = data::access(data::FileId::SALESMAN);
    if (sal->Open() != abc::Level::Benign) return rep;
    int saved = sal->SaveBuffer();
    SAL = SalesmanRecord{};
    SAL.SalesNo = login;
    if (sal->TryFetch(SAL_SalesmanNo_Key) == abc::Level::Benign) rep = {rt::CLIP(SAL.SalesNo), rt::CLIP(SAL.Salesman)};
    sal->RestoreBuffer(saved);
    sal->Close();
    return rep;
}

}  // namespace tables
