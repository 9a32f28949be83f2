#include "data/tax/tax_system.h"

#include <array>

namespace data {
namespace {
constexpr std::array<TaxSystemInfo, 7> kSystems{{
    {TaxSystem::CanadianGstPst, "Canadian (GST/PST)", "PST", true, false, false, "Shipping"},
    {TaxSystem::CanadianHst, "Canadian (HST)", "HST", false, false, false, "Shipping"},
    {TaxSystem::UnitedStates, "United States (TAX)", "State Tax", false, true, false, "Shipping"},
    {TaxSystem::European, "European (VAT)", "VAT", false, false, false, "Delivery"},
    {TaxSystem::International, "International (GST)", "GST", false, false, false, "Shipping"},
    {TaxSystem::Australia, "Australia (GST)", "GST", false, false, true, "Shipping"},
    {TaxSystem::Other, "", "State Tax", false, false, false, "Shipping"},
}};
}  // namespace

TaxSystem tax_system(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    for (const auto& s : kSystems)
        if (s.system != TaxSystem::Other && s.name == text) return s.system;
    return TaxSystem::Other;
}

std::string_view tax_system_name(TaxSystem system) { return tax_info(system).name; }

const TaxSystemInfo& tax_info(TaxSystem system) {
    for (const auto& s : kSystems)
        if (s.system == system) return s;
    return kSystems.back();
}

}  // namespace data
