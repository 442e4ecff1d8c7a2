// varlo-expand [FILE]: prints what the derives write for every struct, enum and union of a Rust
// source file (standard input without FILE) that names one of them in a derive attribute.
// varlo-expand --check PATH...: see check.hpp; the options: cli.hpp.
//
// This folder is the tool around the engine: the program (this file, check, cli, items), and two
// parts the engine's C++ tests, bench and fuzz targets build with too, the lexer of source text
// (lexer.hpp; the proc-macro only gets tokens) and the readable layout (pretty.hpp).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "cli.hpp"
#include "expand/expand.hpp"
#include "items.hpp"
#include "lexer.hpp"
#include "pretty.hpp"

namespace {

using varlo::after_group;
using varlo::derive_id;
using varlo::token;
using varlo::token_kind;
using varlo::tokens;
using varlo_tool::declaration_end;

std::string_view name_of(derive_id id) {
  for (const varlo::derive_row& d : varlo::derive_table) {
    if (d.id == id) return d.name;
  }
  return "?";
}

// A declaration that names our derives: its tokens [begin, end), outer attributes included.
struct found_item {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint32_t name = 0;
  std::vector<derive_id> derives;
};

bool is_path_separator(const tokens& toks, std::uint32_t i, std::uint32_t end) {
  return i + 1 < end && varlo::is_punct(toks[i], ':') && toks[i].joint && varlo::is_punct(toks[i + 1], ':');
}

// Appends the derive that the path [begin, end) names: "Pread", or "varlo::Pread" and
// "varlo_derive::Pread", each of the two also with a leading "::".
void add_derive(const tokens& toks, std::uint32_t begin, std::uint32_t end, std::vector<derive_id>& out) {
  std::uint32_t i = begin;
  const bool leading = is_path_separator(toks, i, end);
  if (leading) i += 2;
  if (i + 3 < end && (varlo::is_ident(toks[i], "varlo") || varlo::is_ident(toks[i], "varlo_derive")) &&
      is_path_separator(toks, i + 1, end)) {
    i += 3;
  } else if (leading) {
    return;
  }
  if (i + 1 != end || toks[i].kind != token_kind::ident) return;
  for (const varlo::derive_row& d : varlo::derive_table) {
    if (toks[i].text == d.name) out.push_back(d.id);
  }
}

// Appends the derives named by the attribute whose bracket group opens at `open`, if it is a
// "derive(...)" attribute.
void add_derives(const tokens& toks, std::uint32_t open, std::vector<derive_id>& out) {
  const std::uint32_t close = varlo::close_of(toks, open);
  if (open + 2 >= close || !varlo::is_ident(toks[open + 1], "derive") ||
      !varlo::is_open(toks[open + 2], varlo::delimiter::paren) || after_group(toks, open + 2) != close) {
    return;
  }
  const std::uint32_t list_end = close - 1;
  std::uint32_t entry = open + 3;
  for (std::uint32_t i = entry; i <= list_end;) {
    if (i == list_end || varlo::is_punct(toks[i], ',')) {
      add_derive(toks, entry, i, out);
      entry = ++i;
    } else {
      i = after_group(toks, i);
    }
  }
}

// One past the end of any other item starting at `i`: its ";" or its brace group, whichever
// comes first. An item this misjudges only leaves stray tokens, which are skipped the same way.
std::uint32_t other_item_end(const tokens& toks, std::uint32_t i, std::uint32_t end) {
  while (i < end) {
    const token& t = toks[i];
    if (t.kind == token_kind::open) {
      if (t.delim == varlo::delimiter::brace) return after_group(toks, i);
      i = after_group(toks, i);
    } else if (varlo::is_punct(t, ';')) {
      return i + 1;
    } else {
      ++i;
    }
  }
  return end;
}

bool is_declaration_keyword(const tokens& toks, std::uint32_t i, std::uint32_t end) {
  if (i + 1 >= end || toks[i + 1].kind != token_kind::ident) return false;
  // "union" is a keyword only before the type's name.
  return varlo::is_ident(toks[i], "struct") || varlo::is_ident(toks[i], "enum") || varlo::is_ident(toks[i], "union");
}

// Finds, in source order, the declarations among the items [begin, end) and inside their inline
// modules that name our derives. Recursion follows group nesting, which the lexer limits.
void find_items(const tokens& toks, std::uint32_t begin, std::uint32_t end, std::vector<found_item>& out) {
  std::uint32_t i = begin;
  while (i < end) {
    found_item item;
    item.begin = i;
    while (i + 1 < end && varlo::is_punct(toks[i], '#')) {
      const bool inner = varlo::is_punct(toks[i + 1], '!');
      const std::uint32_t open = i + 1 + (inner ? 1 : 0);
      if (open >= end || !varlo::is_open(toks[open], varlo::delimiter::bracket)) break;
      if (inner) {
        item.begin = after_group(toks, open);
        item.derives.clear();
      } else {
        add_derives(toks, open, item.derives);
      }
      i = after_group(toks, open);
    }
    if (i < end && varlo::is_ident(toks[i], "pub")) {
      ++i;
      if (i < end && varlo::is_open(toks[i], varlo::delimiter::paren)) i = after_group(toks, i);
    }
    if (i < end && is_declaration_keyword(toks, i, end)) {
      item.name = i + 1;
      item.end = declaration_end(toks, i + 2, end);
      i = item.end;
      if (!item.derives.empty()) out.push_back(std::move(item));
    } else if (i + 2 < end && varlo::is_ident(toks[i], "mod") && toks[i + 1].kind == token_kind::ident &&
               varlo::is_open(toks[i + 2], varlo::delimiter::brace)) {
      const std::uint32_t open = i + 2;
      find_items(toks, open + 1, varlo::close_of(toks, open), out);
      i = after_group(toks, open);
    } else {
      i = other_item_end(toks, i, end);
    }
  }
}

// A fresh buffer holding toks[begin, end), as the compiler would hand the declaration over.
tokens declaration_tokens(const tokens& toks, std::uint32_t begin, std::uint32_t end) {
  tokens out(toks.begin() + begin, toks.begin() + end);
  for (std::uint32_t i = 0; i < out.size(); ++i) out[i].source = i;
  return out;
}

bool read_source(const char* path, std::string& out) {
  if (!path || std::string_view(path) == "-") {
    out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  const varlo_tool::options options = varlo_tool::parse_options(argc, argv);
  if (options.exit) return *options.exit;
  if (options.check) return varlo_tool::run_check(options.paths);
  const char* path = options.paths.empty() ? nullptr : options.paths[0].c_str();
  std::string src;
  if (!read_source(path, src)) {
    std::fprintf(stderr, "error: cannot read %s\n", path ? path : "standard input");
    return 1;
  }
  tokens toks;
  varlo::text_arena texts;
  varlo::lex_error error;
  if (!varlo::lex(src, toks, texts, error)) {
    const varlo::text_position p = varlo::position_of(src, error.offset);
    std::fprintf(stderr, "error: %u:%u: %s\n", p.line, p.column, error.message.c_str());
    return 1;
  }
  std::vector<found_item> items;
  find_items(toks, 0, static_cast<std::uint32_t>(toks.size()), items);
  bool stopped = false;
  std::ostringstream out;
  for (const found_item& item : items) {
    const tokens declaration = declaration_tokens(toks, item.begin, item.end);
    for (derive_id derive : item.derives) {
      const varlo::expansion result = varlo::expand(derive, declaration);
      if (result.stop) {
        const std::string message(*result.stop);
        std::fprintf(stderr, "error: %s\n", message.c_str());
        stopped = true;
        continue;
      }
      out << "// " << name_of(derive) << " for " << toks[item.name].text << "\n"
          << varlo::print_pretty(result.items) << "\n\n";
    }
  }
  varlo_tool::write_items(out.str(), options.format);
  return stopped ? 1 : 0;
}
