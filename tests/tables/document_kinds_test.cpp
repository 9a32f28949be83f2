// The three document kinds name procedures that exist, guarded by the list their kind names.
#include <gtest/gtest.h>

#include "data/documents/kinds.h"
#include "data/dictionary/dictionary.h"
#include "platform/abc/data/record.h"
#include "platform/rt/procedures.h"
#include "tables/frame/gate.h"

namespace {

// Checks the table entries of the three document kinds against the procedure registry, the file
// dictionary and the PDF naming. The compiler cannot check procedure and field names held as text,
// so each is looked up here, and a misspelt one fails under its kind's name.
TEST(DocumentKinds, EveryProcedureExistsAndReportsAndMailFollowTheKindsList) {
    for (const data::DocumentKind* k : {&data::kInvoiceKind, &data::kCreditMemoKind, &data::kPurchaseOrderKind}) {
        SCOPED_TRACE(k->name);
        // The addresses are compared, so the lookup must return the kind's own object and not a
        // copy.
        EXPECT_EQ(&data::document_kind(k->id), k);
        const auto& p = k->procedures;
        for (const char* name : {p.document, p.reverse, p.tagged, p.tagged_reverse, p.email, p.email_tagged, p.receipt,
                                 p.batch, p.browse, p.form, p.line_form}) {
            // A kind leaves the name null for a procedure it does not have.
            if (!name) continue;
            const rt::ProcedureInfo* info = rt::find_procedure(name);
            ASSERT_NE(info, nullptr) << name;
            const std::string n = name;
            // A result of 0 from rfind at position 0 means the name begins with that prefix. Only
            // the PRN: and WIN: procedures must share the kind's rights key.
            if (n.rfind("PRN:", 0) != 0 && n.rfind("WIN:", 0) != 0) continue;
            const tables::NeededRight need = tables::needed_right(*info);
            EXPECT_EQ(need.kind, tables::NeededRight::Right) << name;
            EXPECT_EQ(need.key, k->rights_key) << name;
        }
    }
}

// The fields a kind names are fields of its file, and its party's key field has the name of the
// document's link to it.
TEST(DocumentKinds, TheNumberAndPartyFieldsAreFieldsOfTheirFiles) {
    for (const data::DocumentKind* k : {&data::kInvoiceKind, &data::kCreditMemoKind, &data::kPurchaseOrderKind}) {
        SCOPED_TRACE(k->name);
        const auto& file = data::file_decl(k->file);
        const auto* number = abc::find_field(file, k->number_field);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->type, rt::file::FieldType::Long);
        EXPECT_NE(abc::find_field(file, k->party_field), nullptr);
        // A kind whose party is not the customer is looked up in the vendor file.
        const auto party = k->party == data::Party::Customer ? data::FileId::CUSTOMER : data::FileId::VENDOR;
        EXPECT_NE(abc::find_field(data::file_decl(party), k->party_field), nullptr);
    }
}

TEST(DocumentKinds, PdfNamesCarryTheKindsPrefixAndEightDigits) {
    // The number is filled with zeros to eight digits: 42 becomes 00000042.
    EXPECT_EQ(data::pdf_file_name(data::kInvoiceKind, 42), "IN00000042.pdf");
    EXPECT_EQ(data::pdf_file_name(data::kCreditMemoKind, 12345678), "CM12345678.pdf");
    EXPECT_EQ(data::pdf_file_name(data::kPurchaseOrderKind, 7), "PO00000007.pdf");
}

}  // namespace
