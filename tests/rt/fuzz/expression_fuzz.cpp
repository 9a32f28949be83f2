// Fuzz target of the expression evaluator: any text, evaluated against a record of a few
// fields, must end in a result or a refusal, never in a crash or undefined behaviour.
// Built as a libFuzzer program with clang; run_cases.cpp feeds the saved cases through the same
// entry point in every build.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rt/expression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;  // longer texts only repeat what shorter ones reach
    std::string text(reinterpret_cast<const char*>(data), size);
    auto resolve = [](const std::string& name, rt::ExprValue& out) {
        if (name == "STO:Cost") out = {false, 12.5, {}};
        else if (name == "STO:Big") out = {false, 1e300, {}};
        else if (name == "STO:Description") out = {true, 0, "Hammer, äöü 漢字 "};
        else return false;
        return true;
    };
    std::string result, error;
    rt::EVALUATE(text, resolve, result, &error);
    return 0;
}
