#pragma once
// The progress window over the customers of the current tag user's customer tags, as the mail
// merge and the bulk mail walk them: in customer-number order, tags whose customer is gone
// skipped. The caller opens CUSTOMER and TAGFILEPOS_ first.
#include <functional>
#include <string>
#include <vector>

namespace tables::utilities {

// The customer numbers tagged in list 1, ascending.
std::vector<std::string> tagged_customers();

struct TaggedRun {
    int response = 0;       // Completed, or Cancelled when the person pressed Cancel
    int taken = 0;          // customers handed to take
    bool failed = false;    // take answered false: the walk stopped there
};

// Runs the progress window ("Processing Records", the user text given); take sees each customer
// in the CUS buffer and answers false to stop the walk.
TaggedRun run_tagged_customers(const std::vector<std::string>& customers, const std::string& user_text,
                               const std::function<bool()>& take);

}  // namespace tables::utilities
