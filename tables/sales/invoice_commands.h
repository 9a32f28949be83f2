#pragma once
// What the invoice browse's commands do without the window: the delete and the void of an
// invoice (postings/credits.h, with the credit memo raised against it) and the package-tracking
// request.
#include <string>

#include "postings/credits.h"

namespace tables::sales {

using postings::sales::Posted;
using postings::credits::delete_invoice;
using postings::credits::void_invoice;

// The tracking request for the postal service's web interface; the values are escaped for the
// XML and the address and nothing is cut off. "" when the server is not an http(s) address.
std::string tracking_request(const std::string& server, const std::string& user, const std::string& password,
                             const std::string& tracking_no);

}  // namespace tables::sales
