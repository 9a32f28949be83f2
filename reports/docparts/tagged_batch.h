#pragma once
// The batch that turns every tagged document of a kind into its PDF, one document at a time on
// the batch's thread (GLO:THREADNO and GLO:SENDEMAIL 1, the number handed in the kind's
// exchange variable), then starts the kind's tagged mail once.
#include "reports/docparts/document_frame.h"

namespace reports::docparts {

struct TaggedBatch {
    const DocumentDecl& document;
    const char* user_text;       // the progress window's line ("Processing Invoice Records")
    int timer;                   // between two documents, in hundredths of a second
    bool (*run)(bool reverse);   // one document as its PDF; true when the PDF was written
    // The mail sends only the documents whose PDF the batch wrote: a tag whose document is gone
    // or whose PDF failed leaves the list. Else the list stays as it was tagged.
    bool mails_written_only;
    const char* scratch_file;    // removed from the working folder after the walk (nullptr: none)
};

// Runs the batch on this thread; GLOBALRESPONSE is 1 when every document was done, 2 when the
// person cancelled (nothing is mailed then: the list stays for another run).
void run_tagged_batch(const TaggedBatch& batch);

}  // namespace reports::docparts
