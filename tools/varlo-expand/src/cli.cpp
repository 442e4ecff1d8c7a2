/*
 * Turns the arguments into options and, at the other end of a run, writes the generated text to
 * standard output. Parsing answers help and usage errors itself and signals this through `exit`,
 * which the caller has to test before it uses the other fields. Formatting is optional: the text
 * goes through an external command and temporary files, and a failure on that way falls back to
 * the unformatted text.
 */
#include "cli.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>
#include <system_error>

namespace varlo_tool {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view usage =
    "usage: varlo-expand [--no-format] [FILE]\n"
    "       varlo-expand --check PATH...\n";

constexpr std::string_view help =
    "\n"
    "Prints the impls that the varlo derives (Pread, Pwrite, SizeWith, IOread, IOwrite) write for\n"
    "each struct, enum and union of a Rust source file that names one of them in a derive\n"
    "attribute; standard input without FILE or with \"-\". A derive that stops prints its message\n"
    "on standard error, and the exit status is then 1.\n"
    "\n"
    "  --no-format  print the impls as the engine lays them out; without it they go through\n"
    "               `rustfmt --emit stdout --edition 2021` when rustfmt is on PATH\n"
    "  --check      read every struct, enum and union in the .rs files under each PATH, at any\n"
    "               depth, and print each one the derives' reader refuses as\n"
    "               \"file:line: item: message\", then the counts; the exit status is 1 when\n"
    "               one was refused or a file could not be read\n"
    "  -h, --help   print this help\n";

// Status 2 sets a bad command line apart from the 1 of a failed run. The views are printed with an
// explicit length because they need not end in a null.
options usage_error(std::string_view message) {
  std::fprintf(stderr, "error: %.*s\n%.*s", int(message.size()), message.data(), int(usage.size()), usage.data());
  options o;
  o.exit = 2;
  return o;
}

#ifdef _WIN32
constexpr char path_separator = ';';
constexpr std::string_view rustfmt_name = "rustfmt.exe";
#else
constexpr char path_separator = ':';
constexpr std::string_view rustfmt_name = "rustfmt";
#endif

bool rustfmt_on_path() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t cut = rest.find(path_separator);
    const std::string_view dir = rest.substr(0, cut);
    // Without a separator `cut` is npos, so `dir` is the whole remainder and the loop ends after
    // it. With "/a:/b" the first turn tests "/a" and leaves "/b". Empty entries are skipped.
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    std::error_code ec;
    if (!dir.empty() && fs::is_regular_file(fs::path(dir) / rustfmt_name, ec)) return true;
  }
  return false;
}

bool write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // The flush brings out write errors, such as a full disk, while they can still be returned; the
  // destructor would drop them.
  return static_cast<bool>(out.flush());
}

// `text` through rustfmt, by way of files in the temporary folder since the standard library
// runs a command but does not pipe to one; nullopt when rustfmt fails.
std::optional<std::string> rustfmt(const std::string& text) {
  std::error_code ec;
  const fs::path dir = fs::temp_directory_path(ec);
  if (ec) return std::nullopt;
  // The random stem keeps runs at the same time from sharing files in the common temporary folder.
  std::mt19937_64 random(std::random_device{}() ^
                         std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::string stem = "varlo-expand-" + std::to_string(random());
  const fs::path in = dir / (stem + ".rs"), out = dir / (stem + ".out"), err = dir / (stem + ".err");
  std::optional<std::string> result;
  if (write_file(in, text)) {
    // The quotes keep a folder name with spaces in one piece. Messages from rustfmt go to a file
    // that is deleted unread, so a failed run shows as unformatted output.
    const std::string command = "rustfmt --emit stdout --edition 2021 < \"" + in.string() + "\" > \"" + out.string() +
                                "\" 2> \"" + err.string() + "\"";
    if (std::system(command.c_str()) == 0) {
      std::ifstream formatted(out, std::ios::binary);
      std::string s((std::istreambuf_iterator<char>(formatted)), std::istreambuf_iterator<char>());
      if (!formatted.bad()) result = std::move(s);
    }
  }
  // Reached on success and failure alike; removing a file that was not created is no error, and
  // other errors are ignored.
  fs::remove(in, ec);
  fs::remove(out, ec);
  fs::remove(err, ec);
  return result;
}

}  // namespace

options parse_options(int argc, char** argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fwrite(usage.data(), 1, usage.size(), stdout);
      std::fwrite(help.data(), 1, help.size(), stdout);
      o.exit = 0;
      return o;
    }
    if (a == "--check") {
      o.check = true;
    } else if (a == "--no-format") {
      // A lone "-" is too short for the option test below and is kept as a path, the one that
      // stands for standard input.
      o.format = false;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("unknown option " + std::string(a));
    } else {
      o.paths.emplace_back(a);
    }
  }
  // Tested after the loop because `--check` may follow its paths, and the number of paths allowed
  // depends on it.
  if (o.check && o.paths.empty()) return usage_error("--check needs at least one PATH");
  if (!o.check && o.paths.size() > 1) return usage_error("one FILE at most");
  return o;
}

void write_items(const std::string& text, bool format) {
  std::optional<std::string> formatted;
  if (format && !text.empty() && rustfmt_on_path()) formatted = rustfmt(text);
  const std::string& out = formatted ? *formatted : text;
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace varlo_tool
