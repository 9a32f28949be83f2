#include "data/tax/tax_system.h"

#include <array>
#include <utility>

namespace data {
namespace {
constexpr std::array<std::pair<TaxSystem, std::string_view>, 6> kNames{{
    {TaxSystem::CanadianGstPst, "Canadian (GST/PST)"},
    {TaxSystem::CanadianHst, "Canadian (HST)"},
    {TaxSystem::UnitedStates, "United States (TAX)"},
    {TaxSystem::European, "European (VAT)"},
    {TaxSystem::International, "International (GST)"},
    {TaxSystem::Australia, "Australia (GST)"},
}};
}  // namespace

TaxSystem tax_system(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    for (const auto& [system, name] : kNames)
        if (name == text) return system;
    return TaxSystem::Other;
}

std::string_view tax_system_name(TaxSystem system) {
    for (const auto& [s, name] : kNames)
        if (s == system) return name;
    return {};
}

}  // namespace data

namespace data {

double tax_inclusive(double price, double rate) { return price + price * rate; }

}  // namespace data
