// The three document kinds name procedures that exist, guarded by the list their kind names.
#include <gtest/gtest.h>

#include "data/documents/kinds.h"
#include "platform/rt/procedures.h"
#include "tables/frame/gate.h"

namespace {

TEST(DocumentKinds, EveryProcedureExistsAndReportsAndMailFollowTheKindsList) {
    for (const data::DocumentKind* k : {&data::kInvoiceKind, &data::kCreditMemoKind, &data::kPurchaseOrderKind}) {
        SCOPED_TRACE(k->name);
        EXPECT_EQ(&data::document_kind(k->id), k);
        const auto& p = k->procedures;
        for (const char* name : {p.document, p.reverse, p.tagged, p.tagged_reverse, p.email, p.email_tagged, p.receipt,
                                 p.batch, p.browse, p.form, p.line_form}) {
            if (!name) continue;
            const rt::ProcedureInfo* info = rt::find_procedure(name);
            ASSERT_NE(info, nullptr) << name;
            const std::string n = name;
            if (n.rfind("PRN:", 0) != 0 && n.rfind("WIN:", 0) != 0) continue;
            const tables::NeededRight need = tables::needed_right(*info);
            EXPECT_EQ(need.kind, tables::NeededRight::Right) << name;
            EXPECT_EQ(need.key, k->rights_key) << name;
        }
    }
}

TEST(DocumentKinds, PdfNamesCarryTheKindsPrefixAndEightDigits) {
    EXPECT_EQ(data::pdf_file_name(data::kInvoiceKind, 42), "IN00000042.pdf");
    EXPECT_EQ(data::pdf_file_name(data::kCreditMemoKind, 12345678), "CM12345678.pdf");
    EXPECT_EQ(data::pdf_file_name(data::kPurchaseOrderKind, 7), "PO00000007.pdf");
}

}  // namespace
