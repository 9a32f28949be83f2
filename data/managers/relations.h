#pragma once
// The 41 relations between the data files and, per file, the order in which its relation
// manager registers them.
#include <string_view>
#include <utility>
#include <vector>

namespace data {

struct RelationDecl {
    std::string_view parent, child;  // file labels
    std::vector<std::pair<std::string_view, std::string_view>> links;  // parent field = child field
    std::string_view child_key;      // key label of the child file
    int update_rule, delete_rule;    // abc::RI
};

// All relations, parent by parent.
const std::vector<RelationDecl>& relation_table();

// A file's relations in registration order: the other file's label and whether this file is
// the parent in that relation.
struct RelationUse {
    std::string_view other;
    bool parent;
};
const std::vector<RelationUse>& relation_order(std::string_view label);

}  // namespace data
