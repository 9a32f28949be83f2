#pragma once
// The progress window of the batches that make one document after another (the tagged
// documents to PDF for e-mail): "Processing Records", a bar, the batch's own text, the
// percentage and Cancel (Esc too), one item a timer tick so that Cancel is seen between items.
#include <cstddef>
#include <functional>
#include <string>

namespace reports {

// Runs item(0) .. item(count - 1); returns 1 when all were done, 2 when the person cancelled.
int run_batch(const std::string& user_text, size_t count, const std::function<void(size_t)>& item, int timer = 1);

}  // namespace reports
