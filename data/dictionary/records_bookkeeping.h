/*
 * Describes three bookkeeping records as macro lists, each entry giving a field's name, type and
 * width, and hands each list to RT_RECORD with its record name. Entry order is the stored order,
 * so moving or inserting one shifts those after it. Only String entries have a width; the others
 * give 0.
 */
#pragma once
// Record layouts of the bookkeeping files: check book, its subcategories, expense accounts.
#include "platform/rt/file/decl.h"

// This list has no RECORDNO. Both names are 20 wide, like Category and SUBCATEGORY in the check
// book.
#define SCATEGORY_FIELDS(F) \
    F(CATEGORY, String, 20) \
    F(SUBCATEGORY, String, 20)
RT_RECORD(SCategoryRecord, SCATEGORY_FIELDS)

#define CHCKBOOK_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(InitialBalance, Byte, 0) \
    F(DisplayItem, String, 15) \
    F(CheckNo, Long, 0) \
    F(Amount, Real, 0) \
    F(Reconciled, String, 1) \
    F(RecDate, Long, 0) \
    F(Date, Long, 0) \
    F(Category, String, 20) \
    F(SUBCATEGORY, String, 20) \
    F(PaidTo, String, 70) \
    F(Description, String, 100) \
    F(Deposit, Byte, 0) \
    F(Printed, String, 1) \
    F(AddToPO, Byte, 0) \
    F(VoidCheck, Byte, 0) \
    F(VoidCheckDate, Long, 0)
RT_RECORD(ChckBookRecord, CHCKBOOK_FIELDS)

#define ACCOUNT_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(Date, Long, 0) \
    F(DateDue, Long, 0) \
    F(DATEPAID, Long, 0) \
    F(Description, String, 250) \
    F(DisplayPaymentTerms, String, 40) \
    F(AmountPaid, Real, 0) \
    F(AmountDue, Real, 0) \
    F(AmountWOTax, Real, 0) \
    F(AmountTax, Real, 0) \
    F(Year, Long, 0) \
    F(MONTH, Long, 0) \
    F(Category, String, 20) \
    F(MONEYORDERNO, String, 20) \
    F(CheckNo, Long, 0) \
    F(CreditCardNo, String, 25)
RT_RECORD(AccountRecord, ACCOUNT_FIELDS)
