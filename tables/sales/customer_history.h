#pragma once
// The items a customer has bought (BRW:CUSTOMERINVENTORYHISTORY): the invoice lines of the
// customer in this thread's CUSTOMER buffer.
void BRW_CUSTOMERINVENTORYHISTORY();
