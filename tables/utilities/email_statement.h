#pragma once
// E-mail of finance statements (WIN:EMAILFINANCESTATEMENT, WIN:EMAILFINANCESTATEMENTTAGGED): with SET.MAKEPDF the
// PDF the statement report wrote ("Pdf/FS" + customer number + ".pdf"); otherwise, for a period
// the person chooses, the statement composed from the customer's ledger rows. A finance charge
// on an owed previous balance is posted as an "FC" row only once the statement went out, and
// never twice for one period.
#include <string>

#include "data/dictionary/records.h"

void WIN_EMAILFINANCESTATEMENT();
// The same to every customer tagged in list 1, one period for all; a customer whose statement
// went loses its tag, the others keep theirs and are named to the person.
void WIN_EMAILFINANCESTATEMENTTAGGED();

namespace tables::utilities {

struct Statement {
    std::string text;
    double previous = 0, charge = 0, total = 0;  // ledger amounts (company currency)
};

// The statement of the customer numbered customer_no for start..end (FINANCE open on this
// thread): rows dated after the end belong to the next statement. customer: null when missing
// (no customer part then). tagged: the labels of the run over tagged customers.
Statement finance_statement(const CustomerRecord* customer, const std::string& customer_no, int32_t start, int32_t end,
                            const SetUpRecord& set, const SetRepRecord& ser, bool tagged = false);

}  // namespace tables::utilities
