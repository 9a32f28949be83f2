#pragma once
// E-mail of one customer's finance statement (WIN:EMAILFINANCESTATEMENT): with SET.MAKEPDF the
// PDF the statement report wrote ("Pdf/FS" + customer number + ".pdf"); otherwise, for a period
// the person chooses, the statement composed from the customer's ledger rows. A finance charge
// on an owed previous balance is posted as an "FC" row only once the statement went out, and
// never twice for one period.
#include <string>

#include "data/dictionary/records.h"

void WIN_EMAILFINANCESTATEMENT();

namespace tables::utilities {

struct Statement {
    std::string text;
    double previous = 0, charge = 0, total = 0;  // ledger amounts (company currency)
};

// The statement of the customer numbered customer_no for start..end (FINANCE open on this
// thread): rows dated after the end belong to the next statement. customer: null when missing
// (no customer part then).
Statement finance_statement(const CustomerRecord* customer, const std::string& customer_no, int32_t start, int32_t end,
                            const SetUpRecord& set, const SetRepRecord& ser);

std::string statement_pdf_name(const std::string& customer_no);

}  // namespace tables::utilities
