// varlo-expand --check: runs the reader over every struct, enum and union of a tree of Rust sources.
#pragma once

#include <string>
#include <vector>

namespace varlo_tool {

// Reads every ".rs" file under `paths` (files or folders), prints each declaration the reader
// refuses as "file:line: item: message" and then the counts; returns the exit status: 0 when
// nothing was refused, 1 otherwise.
int run_check(const std::vector<std::string>& paths);

}  // namespace varlo_tool
