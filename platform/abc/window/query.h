#pragma once
// Query by example: a form with one entry per item; what the person fills in becomes a filter
// (a test for the browse's view) and its text (for reports that take the browse's query).
//
// A value may start with an operator: "=", "<>", ">", "<", ">=", "<="; a trailing "*" means
// "begins with" and a "*" in front "contains"; plain text means equal. Items whose expression
// is UPPER(...) compare without regard to case.
#include <functional>
#include <string>
#include <vector>

#include "platform/abc/data/error.h"
#include "platform/rt/file/decl.h"

namespace abc {

class QueryClass {
public:
    virtual ~QueryClass() = default;
    // family: the name saved queries would be kept under; errors may be null.
    virtual void Init(const std::string& family, ErrorClass* errors = nullptr);
    // An item: the field expression as the filter text names it ("UPPER(CUS:LName)"), its title
    // and picture. value reads the field for the browse's test; without it the field is found by
    // its prefix and name in the record bound with Bind.
    void AddItem(const std::string& expression, const std::string& title, const std::string& picture = "@s20",
                 std::function<std::string()> value = {});
    // The record whose fields unnamed items read (the browse binds its primary file).
    void Bind(const rt::file::FileDecl& decl, void* record);

    // Shows the form on this thread; true when the person applied it (OK or Clear).
    virtual bool Ask();
    // Sets an item's value as if typed ("" clears it).
    void SetLimit(const std::string& title, const std::string& value);
    void Reset();  // clears every value

    std::string GetFilterText() const;     // "" when no item has a value
    std::function<bool()> Filter() const;  // the same as a test of the buffers

    // Look of the form.
    std::string Family;
    bool QkSupport = false;
    std::string QkMenuIcon, QkIcon;
    std::string Caption = "Query";

    struct Item {
        std::string expression, title, picture, value;
        std::function<std::string()> read;
    };
    const std::vector<Item>& Items() const { return items_; }

private:
    std::function<std::string()> reader(const Item& item) const;
    std::vector<Item> items_;
    const rt::file::FileDecl* decl_ = nullptr;
    void* record_ = nullptr;
    ErrorClass* errors_ = nullptr;
};

// One condition of a query value: operator and operand ("<>SMITH" -> {"<>", "SMITH"}).
struct QueryCondition {
    std::string op;  // "=", "<>", ">", "<", ">=", "<=", "begins", "contains"
    std::string operand;
};
QueryCondition parse_query_value(const std::string& value);
// Whether a field value meets a condition (numbers compare as numbers).
bool query_matches(const std::string& field, const QueryCondition& c, bool nocase);

}  // namespace abc
