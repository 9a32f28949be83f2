#pragma once
// Customer statements: the finance statement of one customer (printed, or as its PDF for
// e-mail), the finance statements and the billing statements (both layouts) of the tagged
// customers, and the batch that writes the tagged customers' statement PDFs and mails them.
// Every statement carries the balance before the period, the ledger rows of the period with
// their running balance, the finance charge and the balance due. The charges ("FC" ledger rows)
// are written together in one transaction, each raising its customer's balance as a ledger row
// does (domain::ledger_change), and only once the statements reached the printer or
// their PDF: a preview closed without printing, or a cancelled run, charges nothing. A statement
// made for e-mail reaches its customer with its message: its charge waits for the mail.
#include <cstdint>
#include <string>
#include <vector>

#include "data/dictionary/records.h"
#include "reports/listing/listing.h"

void PRN_CUSTOMERFINANCESTATEMENT();
void PRN_CUSTOMERFINANCESTATEMENTTAGGED();
void PRN_CUSTOMERBILLING();
void PRN_CUSTOMERBILLINGREVERSE();
void WIN_PROCESSTAGGEDFINANCE();

namespace reports {

// The four statement layouts, one declaration each.
const std::vector<listing::Listing>& statements();

// The file name of a customer's statement PDF in the Pdf folder ("FS" + number + ".pdf"); empty
// for a number that cannot name a file there (a separator, "..", a leading dot, blank).
std::string statement_pdf_name(const std::string& customer_no);

// The charge of a statement made for e-mail, written once the message carrying it went: false
// when the write failed (told to the person). Nothing is waiting for a customer whose statement
// charges nothing.
bool book_mailed_charge(const std::string& customer_no);
// The charge of a statement mailed as text for the period start..end, written as the printed
// statements write theirs: with its customer's balance, and not again for a period that already
// holds a charge. False when the write failed (told to the person).
bool book_charge(const std::string& customer_no, double charge, int32_t start, int32_t end);
// Forgets the waiting charges of a customer whose message did not go, or of all ("").
void drop_mailed_charges(const std::string& customer_no = {});

}  // namespace reports
