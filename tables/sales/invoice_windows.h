#pragma once
// The sales-document windows.
//
// UPD_INVOICEDESCRIPTION: the line form of the document in the thread's INV buffer (its
// customer in CUS); GLOBALREQUEST 1, 2, 3.
// WIN_INVOICEMEMO, WIN_CREDITMEMO: the memo of the document in the INV (CRE) buffer
// (GLO.THREADNO 1: read only); the caller saves the document.
void UPD_INVOICEDESCRIPTION();
void WIN_INVOICEMEMO();
void WIN_CREDITMEMO();
// WIN_INVOICETERM: the three payment terms of the invoice in the INV buffer.
void WIN_INVOICETERM();
// The ship-to address of the document in the INV, CRE or PUR buffer (its customer in CUS).
void WIN_CHANGESHIPPINGADDRESSINVOICE();
void WIN_CHANGESHIPPINGADDRESSCREDITMEMO();
void WIN_CHANGESHIPPINGADDRESSPURCHASEORDER();
// WIN_SHIPPINGMETHODINVOICE: the shipping data of the invoice in the INV buffer (customer in CUS).
void WIN_SHIPPINGMETHODINVOICE();
// UPD_INVOICE: the invoice and quote form (GLOBALREQUEST 1, 2, 6, or GLO.NEWINVOICE 1 for a
// new document). After a save GLO.INVOICENO names the document.
void UPD_INVOICE();
// WIN_SHIPPINGMETHODPURCHASEORDER: the same for the purchase order in the PUR buffer.
void WIN_SHIPPINGMETHODPURCHASEORDER();
