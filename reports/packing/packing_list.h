#pragma once
// The packing list (pick list) of one invoice, and of every invoice the tag user has tagged,
// each in the normal layout (logo right) and the reverse one (logo left). Exported by name:
// PRN:INVOICEPICKLIST, PRN:INVOICEPICKLISTREVERSE, PRN:INVOICEPICKLISTTAGGED and
// PRN:INVOICEPICKLISTTAGGEDREVERSE.
//
// The single list is started by the invoice document, which offers the labels itself, so the
// list offers none. The tagged lists offer the labels when the tagged selection started them
// (GLO.STARTUP = TaggedPickLists); a tagged document that calls them offers its own. Labels
// never follow a cancelled run or a read error.
void PRN_INVOICEPICKLIST();
void PRN_INVOICEPICKLISTREVERSE();
void PRN_INVOICEPICKLISTTAGGED();
void PRN_INVOICEPICKLISTTAGGEDREVERSE();
