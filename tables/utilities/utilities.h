#pragma once
// Utilities of the `routines` procedures reached from the menu, the stock windows and the
// customer selection. Each is registered by its exported name as well (calls.h).
//
// WIN_CHANGEINVENTORYRECORD: changes cost, prices, amounts and the two stock flags of many items
//   at once (all, one category, manufacturer or vendor, or the stock list's query); the query
//   is evaluated by the runtime's expression evaluator against each item. Response 1 / 2.
// WIN_VIEWLARGERIMAGE: the picture of the item in the thread's STO buffer, in a resizable window.
// WIN_MAILMERGE: the customers tagged in list 1 into ".\letters\Merge.Txt", then the letter
//   dialog on a thread of its own. WIN_SELECTDOCUMENT: that dialog; runs the word processor of the
//   report setup with the chosen letter as its one argument.
// WIN_EMAILCUSTOMERBULK: one message to the company's address with every tagged customer as a
//   blind copy (at most 999; the rest stay tagged and the person is told); the tags of the
//   customers it went to are emptied once it went.
// The document, statement and catalog mailers: email_documents.h, email_statement.h,
// email_catalog.h.

void WIN_CHANGEINVENTORYRECORD();
void WIN_VIEWLARGERIMAGE();
void WIN_MAILMERGE();
void WIN_SELECTDOCUMENT();
void WIN_EMAILCUSTOMERBULK();

namespace tables::utilities {

// The texts of the mass change's two drop lists, in their order.
inline constexpr const char* kFilterChoices =
    "All Inventory Items|Category Type|Manufactures Name|Vendors Name|Query Results";
inline constexpr const char* kChangeChoices =
    "Increase Cost/Price by a PerCent|Increase Cost/Price by an Amount|Decrease Cost/Price by a PerCent|"
    "Decrease Cost/Price by an Amount|Set All Items to Cost/Price|Set All AMounts to Zero";

// The form letters of the mail merge, in the dialog's order.
inline constexpr const char* kFormLetters =
    "Apology|Birthday|Blank|Bounced Check|Collect1|Collect2|Collect3|Collect Final|Inactive|Statement|Thank You";

}  // namespace tables::utilities
