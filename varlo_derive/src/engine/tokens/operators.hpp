// The language's operators, each a run of joint puncts or a single one: the one table that the
// printer's spacing, the reader's skips and scanner of expressions, and the tool's layout read.
#pragma once

#include <string_view>

namespace varlo {

struct operator_def {
  std::string_view text;
  bool binary;  // it joins two operands ("+", "==", "+=", ".."), which is all the scanner asks
};

// Longest first, so that the first one to start a joint run is the one the compiler reads there.
inline constexpr operator_def operators[] = {
    {"<<=", true}, {">>=", true}, {"...", false}, {"..=", true}, {"::", false}, {"->", false},
    {"=>", false}, {"<-", false}, {"==", true},   {"!=", true},  {"<=", true},  {">=", true},
    {"&&", true},  {"||", true},  {"+=", true},   {"-=", true},  {"*=", true},  {"/=", true},
    {"%=", true},  {"^=", true},  {"&=", true},   {"|=", true},  {"<<", true},  {">>", true},
    {"..", true},  {"=", true},   {"<", true},    {">", true},   {"+", true},   {"-", true},
    {"*", true},   {"/", true},   {"%", true},    {"^", true},   {"&", true},   {"|", true}};

// True when the two puncts, joint, are part of one of the operators ("<<=" is "<<" and "<=", "..="
// is ".." and ".="), so that printing them apart must keep a space between them.
bool forms_operator(char first, char second);

}  // namespace varlo
