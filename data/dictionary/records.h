#pragma once
// The record layouts of the 31 data files: every field in stored order with its type and width.
// Field names keep the dictionary's spelling, odd ones included (STO.Catagory, INV.POORGINAL).
// One header per area; this one includes them all.
#include "data/dictionary/records_customers.h"
#include "data/dictionary/records_sales.h"
#include "data/dictionary/records_stock.h"
#include "data/dictionary/records_purchasing.h"
#include "data/dictionary/records_bookkeeping.h"
#include "data/dictionary/records_system.h"
