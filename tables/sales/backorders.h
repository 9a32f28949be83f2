#pragma once
// Invoice lines on back order (BRW:CUSTOMERITEMONBACKORDER) and the form of one of them
// (UPD:BACKORDER).
void BRW_CUSTOMERITEMONBACKORDER();
void UPD_BACKORDER();

// The runs of the list's Print button: the customers with back-ordered lines into the thread's
// scratch file, then a new invoice per customer for the lines the stock now covers.
void WIN_PROCESSCUSTOMERBACKORDER();
void WIN_PROCESSCUSTOMERNEWINVOICE();
