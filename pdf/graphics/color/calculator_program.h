// The syntax of a PostScript calculator function's program (FunctionType 4): one
// procedure in braces holding numbers, the calculator's operators and, before if and
// ifelse, the procedures they run.
#pragma once

#include <string>
#include <string_view>

namespace docforge {

// True when `program` is a well-formed calculator program; otherwise false with `fault`
// saying what a reader would stop at.
bool CheckCalculatorProgram(std::string_view program, std::u16string* fault);

}  // namespace docforge
