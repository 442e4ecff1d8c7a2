/*
 * Scans Rust sources for struct, enum and union declarations and reports the ones the derive
 * reader refuses. The paths become a list of files; each is read whole, lexed, and walked token by
 * token, with a stack telling whether the current position lies among items, in macro input or in
 * an attribute. A declaration found on the way is widened to its attributes and visibility, cut
 * out as its own token buffer and parsed. One set of counts gathers the results of the whole run
 * and decides the exit status, so a failure in one file does not stop the others.
 */
#include "check.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "items.hpp"
#include "lexer.hpp"
#include "syntax/syntax.hpp"

namespace varlo_tool {

namespace {

using varlo_tool::declaration_end;

namespace fs = std::filesystem;

using varlo::token;
using varlo::token_kind;
using varlo::tokens;

// Where a group sits: items inside an attribute are never read; items inside the input of a
// macro call are read, but only the macro decides whether the compiler ever sees them as items.
enum class context : std::uint8_t { items, macro_input, attribute };

struct counts {
  std::size_t files = 0;
  // Files that could not be read count here too, though they are not in `files`.
  std::size_t unlexed = 0;
  std::size_t items = 0;
  std::size_t templates = 0;  // declarations in a macro body that hold "$" fragments
  std::size_t refusals = 0;
  // A subset of `refusals`, not an addition to it.
  std::size_t macro_refusals = 0;
};

// The ".rs" files under each path, each list sorted so that runs compare line by line.
std::vector<fs::path> rust_files(const std::vector<std::string>& paths) {
  std::vector<fs::path> out;
  for (const std::string& p : paths) {
    std::error_code ec;
    // A path that is not a folder is taken as given, whatever its extension; if it does not exist,
    // reading it fails later and is reported there.
    if (!fs::is_directory(p, ec)) {
      out.emplace_back(p);
      continue;
    }
    std::vector<fs::path> found;
    fs::recursive_directory_iterator it(p, fs::directory_options::skip_permission_denied, ec), stop;
    for (; !ec && it != stop; it.increment(ec)) {
      if (it->path().extension() == ".rs" && it->is_regular_file(ec)) found.push_back(it->path());
    }
    // A walk that breaks off only warns: the files found up to then are still checked.
    if (ec) std::fprintf(stderr, "warning: %s: %s\n", p.c_str(), ec.message().c_str());
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

bool read_file(const fs::path& path, std::string& out) {
  // Binary mode keeps the bytes as they are, so token offsets match the file and CRs reach the
  // lexer.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool is_punct_at(const tokens& toks, std::uint32_t i, char c) {
  return i < toks.size() && varlo::is_punct(toks[i], c);
}

// The context of the group that opens at `open`, inside a group of context `outer`.
context group_context(const tokens& toks, std::uint32_t open, context outer) {
  // Macro input and attributes pass their context on to every group nested in them; only a group
  // among items is classified by the tokens before it.
  if (outer != context::items) return outer;
  if (open >= 1 && varlo::is_open(toks[open], varlo::delimiter::bracket)) {
    if (is_punct_at(toks, open - 1, '#')) return context::attribute;
    if (open >= 2 && is_punct_at(toks, open - 1, '!') && is_punct_at(toks, open - 2, '#')) return context::attribute;
  }
  // "name! (...)" and "macro_rules! name { ... }".
  if (open >= 2 && is_punct_at(toks, open - 1, '!') && toks[open - 2].kind == token_kind::ident) {
    return context::macro_input;
  }
  // Here the macro's name stands between the "!" and the group, so the test above, which wants "!"
  // right before it, does not match.
  if (open >= 3 && toks[open - 1].kind == token_kind::ident && is_punct_at(toks, open - 2, '!') &&
      varlo::is_ident(toks[open - 3], "macro_rules")) {
    return context::macro_input;
  }
  return context::items;
}

bool is_declaration_keyword(const tokens& toks, std::uint32_t i) {
  // The name must follow: "union" is also an ordinary identifier in Rust, so "union.len()" is no
  // declaration while "union U" is. This also lets the caller read the token after the keyword
  // without a bounds check.
  if (i + 1 >= toks.size() || toks[i + 1].kind != token_kind::ident) return false;
  return varlo::is_ident(toks[i], "struct") || varlo::is_ident(toks[i], "enum") || varlo::is_ident(toks[i], "union");
}

// The first token of the item whose keyword is at `keyword`: its visibility and outer attributes.
std::uint32_t item_begin(const tokens& toks, std::uint32_t keyword) {
  std::uint32_t begin = keyword;
  if (begin >= 1 && varlo::is_ident(toks[begin - 1], "pub")) {
    --begin;
  } else if (begin >= 1 && toks[begin - 1].kind == token_kind::close &&
             toks[begin - 1].delim == varlo::delimiter::paren) {
    const std::uint32_t open = varlo::open_of(toks, begin - 1);
    if (open >= 1 && varlo::is_ident(toks[open - 1], "pub")) begin = open - 1;
  }
  // Steps back over one "#[...]" at a time. In "#[a] pub(crate) struct S" the keyword is token 8,
  // "pub" moves `begin` to 4 and the attribute moves it to 0. An inner "#![...]" ends the walk,
  // since "!" and not "#" precedes its bracket.
  while (begin >= 1 && toks[begin - 1].kind == token_kind::close &&
         toks[begin - 1].delim == varlo::delimiter::bracket) {
    const std::uint32_t open = varlo::open_of(toks, begin - 1);
    if (open < 1 || !varlo::is_punct(toks[open - 1], '#')) break;
    begin = open - 1;
  }
  return begin;
}

bool has_fragment(const tokens& toks, std::uint32_t begin, std::uint32_t end) {
  for (std::uint32_t i = begin; i < end; ++i) {
    if (varlo::is_punct(toks[i], '$')) return true;
  }
  return false;
}

// Checks one lexed file. The scan walks the flat buffer once, with a stack of the open groups'
// contexts, so it visits declarations at any depth without recursion.
void check_tokens(const std::string& file, std::string_view src, const tokens& toks,
                  const std::vector<std::uint32_t>& offsets, counts& n) {
  struct open_group {
    context ctx;
    std::uint32_t end;  // its close
  };
  std::vector<open_group> stack;
  const auto size = static_cast<std::uint32_t>(toks.size());
  for (std::uint32_t i = 0; i < size; ++i) {
    const token& t = toks[i];
    // With no group open, the scan is at the top level of the file, which holds items.
    const context ctx = stack.empty() ? context::items : stack.back().ctx;
    if (t.kind == token_kind::open) {
      stack.push_back({group_context(toks, i, ctx), varlo::close_of(toks, i)});
      continue;
    }
    if (t.kind == token_kind::close) {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    if (ctx == context::attribute || !is_declaration_keyword(toks, i)) continue;
    // A declaration cannot run past the group it sits in, so the search for its end stops at that
    // group's close, or at the end of the file.
    const std::uint32_t group_end = stack.empty() ? size : stack.back().end;
    const std::uint32_t begin = item_begin(toks, i);
    // The search starts after the keyword and the name, hence `i + 2`.
    const std::uint32_t end = declaration_end(toks, i + 2, group_end);
    // A "$" stands for tokens known only once the macro expands, so the declaration is counted
    // apart and not parsed. The range includes its attributes.
    if (has_fragment(toks, begin, end)) {
      ++n.templates;
      continue;
    }
    ++n.items;
    tokens declaration(toks.begin() + begin, toks.begin() + end);
    // Sources are renumbered from 0 to match the copy, so that an error's position can be mapped
    // back by adding `begin`.
    for (std::uint32_t j = 0; j < declaration.size(); ++j) declaration[j].source = j;
    varlo::derive_input input;
    varlo::syntax_error error;
    // The scan goes on with the next token and not at `end`, so declarations nested inside this
    // one are visited as well.
    if (varlo::parse_derive_input(declaration, input, error)) continue;
    ++n.refusals;
    if (ctx == context::macro_input) ++n.macro_refusals;
    // An error position outside the copy falls back to the keyword, which keeps the index into
    // `offsets` valid.
    const std::uint32_t at = error.first < declaration.size() ? begin + error.first : i;
    const varlo::text_position p = varlo::position_of(src, offsets[at]);
    const std::string keyword(t.text);
    const std::string name(toks[i + 1].text);
    const std::string message(error.message);
    std::printf("%s:%u: %s %s: %s%s\n", file.c_str(), p.line, keyword.c_str(), name.c_str(), message.c_str(),
                ctx == context::macro_input ? " (in macro input)" : "");
  }
}

}  // namespace

int run_check(const std::vector<std::string>& paths) {
  counts n;
  for (const fs::path& path : rust_files(paths)) {
    const std::string file = path.string();
    std::string src;
    if (!read_file(path, src)) {
      std::fprintf(stderr, "error: cannot read %s\n", file.c_str());
      ++n.unlexed;
      continue;
    }
    ++n.files;
    tokens toks;
    // Token texts are views into this arena, so it has to live until check_tokens returns.
    varlo::text_arena texts;
    std::vector<std::uint32_t> offsets;
    varlo::lex_error error;
    if (!varlo::lex(src, toks, texts, error, &offsets)) {
      const varlo::text_position p = varlo::position_of(src, error.offset);
      std::printf("%s:%u: file: %s\n", file.c_str(), p.line, error.message.c_str());
      ++n.unlexed;
      continue;
    }
    check_tokens(file, src, toks, offsets, n);
  }
  std::printf(
      "%zu files, %zu items, %zu refusals (%zu in macro input), %zu files not lexed, %zu macro templates "
      "skipped\n",
      n.files, n.items, n.refusals, n.macro_refusals, n.unlexed, n.templates);
  std::fflush(stdout);
  // Refusals in macro input fail the run like the others; skipped macro templates do not.
  return n.refusals == 0 && n.unlexed == 0 ? 0 : 1;
}

}  // namespace varlo_tool
