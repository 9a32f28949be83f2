#pragma once
// The sales representative a new record starts with: the operator logged in, when the login
// names a sales representative on file. A login that names none gives no representative (the
// record's field stays empty for the person to fill), never a number nobody can look up.
#include <string>

namespace tables {

struct SalesRep {
    std::string no, name;
};
// The logged-in operator as a sales representative; both empty when there is none. SAL's buffer
// is kept.
SalesRep login_sales_rep();

}  // namespace tables
