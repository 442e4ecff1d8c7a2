// The command line of varlo-expand and the layout of what it prints.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varlo_tool {

struct options {
  std::optional<int> exit;  // set when the command line is answered already (help, usage error)
  bool check = false;
  bool format = true;
  std::vector<std::string> paths;  // --check: files and folders; otherwise at most one file
};

// Reads the arguments; prints the help or a usage error itself.
options parse_options(int argc, char** argv);

// Writes `text` (Rust items) to standard output, through rustfmt when `format` is set and rustfmt
// is on PATH; as it is when rustfmt is missing or fails.
void write_items(const std::string& text, bool format);

}  // namespace varlo_tool
