// The customer form.
#include "tables/customers/customers.h"

void UPD_CUSTOMER() {}
