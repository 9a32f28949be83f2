#pragma once
// The demonstration report "PRN:DEMO", declared on the listing layer.
#include "reports/listing/listing.h"

namespace reports {

const listing::Listing& demo_listing();
void PRN_DEMO();

}  // namespace reports
