// Generated code written as templates of Rust text with named holes, so a derive reads like the
// code it makes. A template's text is a template argument: the compiler of the engine lexes it and
// matches its holes against the arguments of every fill, so a template that does not lex, a hole
// without an argument and an argument without a hole fail the engine's build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tokens/tokens.hpp"

namespace varlo {

// The text of a template, as a template argument ("..." converts to it).
template <std::size_t N>
struct template_text {
  char chars[N];
  consteval template_text(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

// The entry points that a template's call sites name: each site instantiates them for the
// compile-time check alone, so they are inlined always and leave no function of their own to
// compile at each site, all the work being in the functions they call.
#if defined(__GNUC__)
#define VARLO_CHECKED_ENTRY [[gnu::always_inline]] inline
#else
#define VARLO_CHECKED_ENTRY inline
#endif

// One hole's argument: `hole<"name">(toks)` stands for each `$name` of the template, `toks`
// appended as they are (copied tokens keep their sources).
template <template_text Name>
struct hole_arg {
  token_span toks;
};

template <template_text Name>
VARLO_CHECKED_ENTRY hole_arg<Name> hole(token_span toks) {
  return {toks};
}

// Groups in a template nest at most this deep, and it has at most this many holes.
inline constexpr unsigned max_template_depth = 32;
inline constexpr unsigned max_template_holes = 32;

namespace template_lexing {

// What each character can start or continue in a template, looked up once per character: the
// compile-time check runs the lexer on every template, and the compiler's evaluation pays for each
// call and comparison. A word goes on over the classes from `word`.
enum class char_class : std::uint8_t { other, space, punct, open, close, hole_or_lifetime, word, digit };

struct char_classes {
  char_class of[256] = {};
};

constexpr char_classes make_char_classes() {
  char_classes t;
  const auto set = [&t](std::string_view chars, char_class k) {
    for (const char c : chars) t.of[static_cast<unsigned char>(c)] = k;
  };
  for (char c = 'a'; c <= 'z'; ++c) t.of[static_cast<unsigned char>(c)] = char_class::word;
  for (char c = 'A'; c <= 'Z'; ++c) t.of[static_cast<unsigned char>(c)] = char_class::word;
  for (char c = '0'; c <= '9'; ++c) t.of[static_cast<unsigned char>(c)] = char_class::digit;
  set(punct_chars, char_class::punct);
  set("_", char_class::word);
  set("$'", char_class::hole_or_lifetime);
  set("([{", char_class::open);
  set(")]}", char_class::close);
  set(" \n\t\r", char_class::space);
  return t;
}

inline constexpr char_classes classes = make_char_classes();

constexpr delimiter delimiter_of(char c) {
  return c == '(' || c == ')' ? delimiter::paren : c == '[' || c == ']' ? delimiter::bracket : delimiter::brace;
}

// Splits `text`, which only the engine writes, as the compiler would split it, telling `sink` of
// each token in order: word(kind, text) for an identifier or an integer literal with its suffix,
// hole(name) for `$name`, lifetime(name), open(delimiter), close(delimiter), punct(char, joint).
// False for a text with anything else (comments and string literals among it), unbalanced
// delimiters, groups nested past max_template_depth, or a `$` or `'` without a name; the
// compile-time check refuses those, so at run time it is always true.
template <class Sink>
constexpr bool lex(std::string_view text, Sink& sink) {
  const char* const s = text.data();
  const std::size_t n = text.size();
  unsigned depth = 0;
  delimiter open[max_template_depth] = {};
  std::size_t i = 0;
  while (i < n) {
    const char c = s[i];
    const char_class k = classes.of[static_cast<unsigned char>(c)];
    const std::size_t start = i++;
    // The class of the character after `c`, a space at the end.
    const char_class next = i < n ? classes.of[static_cast<unsigned char>(s[i])] : char_class::space;
    switch (k) {
      case char_class::space:
        while (i < n && classes.of[static_cast<unsigned char>(s[i])] == char_class::space) ++i;
        break;
      case char_class::word:
      case char_class::digit:
        // An integer keeps its suffix ("0u8", "16usize"); a "." after it is a punct of its own.
        while (i < n && classes.of[static_cast<unsigned char>(s[i])] >= char_class::word) ++i;
        sink.word(k == char_class::digit ? token_kind::literal : token_kind::ident,
                  std::string_view(s + start, i - start));
        break;
      case char_class::hole_or_lifetime: {
        if (next != char_class::word) return false;
        while (i < n && classes.of[static_cast<unsigned char>(s[i])] >= char_class::word) ++i;
        const std::string_view name(s + start + 1, i - start - 1);
        if (c == '$') {
          sink.hole(name);
        } else {
          sink.lifetime(name);
        }
        break;
      }
      case char_class::open:
        if (depth == max_template_depth) return false;
        open[depth++] = delimiter_of(c);
        sink.open(delimiter_of(c));
        break;
      case char_class::close:
        if (depth == 0 || open[depth - 1] != delimiter_of(c)) return false;
        --depth;
        sink.close(delimiter_of(c));
        break;
      case char_class::punct: {
        if (c == '/' && i < n && (s[i] == '/' || s[i] == '*')) return false;
        // Joint as the compiler has it: another punct follows at once, other than a lifetime's "'".
        sink.punct(c, next == char_class::punct || (next == char_class::hole_or_lifetime && s[i] == '$'));
        break;
      }
      default: return false;
    }
  }
  return depth == 0;
}

// What the compile-time check keeps of a template: whether it lexes, and its holes in order.
struct scan {
  bool lexes = true;
  std::size_t holes = 0;
  std::string_view names[max_template_holes] = {};

  constexpr void word(token_kind, std::string_view) {}
  constexpr void hole(std::string_view name) {
    if (holes == max_template_holes) {
      lexes = false;
    } else {
      names[holes++] = name;
    }
  }
  constexpr void lifetime(std::string_view) {}
  constexpr void open(delimiter) {}
  constexpr void close(delimiter) {}
  constexpr void punct(char, bool) {}
};

consteval scan scan_text(std::string_view text) {
  scan s;
  if (!lex(text, s)) s.lexes = false;
  return s;
}

// The scan of each template, made once however many fills read it.
template <template_text Text>
inline constexpr scan scan_of = scan_text(Text.view());

// How one fill's arguments meet the template's holes: whether every hole has an argument, whether
// every argument names a hole (and no other argument names it too), and for each hole in order
// the position of its argument.
struct plan {
  bool every_hole_named = true;
  bool every_name_a_hole = true;
  std::uint8_t arg[max_template_holes] = {};
};

template <std::size_t N>
consteval plan plan_fill(const scan& s, const std::string_view (&names)[N]) {
  plan p;
  for (std::size_t h = 0; h < s.holes; ++h) {
    bool found = false;
    for (std::size_t k = 0; k + 1 < N; ++k) {
      if (names[k] == s.names[h]) {
        p.arg[h] = static_cast<std::uint8_t>(k);
        found = true;
      }
    }
    p.every_hole_named = p.every_hole_named && found;
  }
  for (std::size_t k = 0; k + 1 < N; ++k) {
    bool found = false;
    for (std::size_t h = 0; h < s.holes; ++h) found = found || s.names[h] == names[k];
    for (std::size_t j = 0; j < k; ++j) found = found && names[j] != names[k];
    p.every_name_a_hole = p.every_name_a_hole && found;
  }
  return p;
}

// The plan of each fill, made once however many calls share its template and names. (The list of
// names ends in an empty one, so that it is never an empty array.)
template <template_text Text, template_text... Names>
inline constexpr plan plan_of = plan_fill(scan_of<Text>, {Names.view()..., std::string_view()});

template <template_text Text>
consteval bool lexes() {
  return scan_of<Text>.lexes;
}

template <template_text Text, template_text... Names>
consteval bool holes_named() {
  return plan_of<Text, Names...>.every_hole_named;
}

template <template_text Text, template_text... Names>
consteval bool names_holes() {
  return plan_of<Text, Names...>.every_name_a_hole;
}

}  // namespace template_lexing

// What the engine's compiler checks of a template and its fills; the one that fails names what is
// wrong.
template <template_text Text>
concept template_lexes = template_lexing::lexes<Text>();

template <template_text Text, template_text... Names>
concept every_hole_has_an_argument = template_lexes<Text> && template_lexing::holes_named<Text, Names...>();

template <template_text Text, template_text... Names>
concept every_argument_has_one_hole_name = template_lexes<Text> && template_lexing::names_holes<Text, Names...>();

// A template's text split into tokens, so that a loop over the fields fills it without reading
// the text again. Each hole is an ident token holding its name, listed in `holes`.
struct template_tokens {
  tokens toks;
  std::vector<std::uint32_t> holes;  // indices in `toks`, ascending
};

// The tokens of a text that lexes as a template, each made at the call site, their text views into
// `text`.
template_tokens lex_template(std::string_view text);

// Appends `t` with its holes replaced, the k-th hole by `args[arg[k]]`.
void fill_holes(tokens& out, const template_tokens& t, const std::uint8_t* arg, const token_span* args);

// `fill_holes` of the tokens of `text`.
void fill_text(tokens& out, std::string_view text, const std::uint8_t* arg, const token_span* args);

template <template_text Text>
struct prepared_template {
  template_tokens t;
};

// The template of `Text`, prepared once for the fills that follow.
template <template_text Text>
VARLO_CHECKED_ENTRY prepared_template<Text> prepare() {
  static_assert(template_lexes<Text>);
  return {lex_template(Text.view())};
}

// Appends the template with each hole replaced by the argument of its name.
template <template_text Text, template_text... Names>
VARLO_CHECKED_ENTRY void fill(tokens& out, const prepared_template<Text>& t, hole_arg<Names>... args) {
  static_assert(every_hole_has_an_argument<Text, Names...> && every_argument_has_one_hole_name<Text, Names...>);
  const token_span spans[] = {args.toks..., token_span()};
  fill_holes(out, t.t, template_lexing::plan_of<Text, Names...>.arg, spans);
}

// `fill` of the template of `Text`, lexed for this call alone.
template <template_text Text, template_text... Names>
VARLO_CHECKED_ENTRY void fill(tokens& out, hole_arg<Names>... args) {
  static_assert(every_hole_has_an_argument<Text, Names...> && every_argument_has_one_hole_name<Text, Names...>);
  const token_span spans[] = {args.toks..., token_span()};
  fill_text(out, Text.view(), template_lexing::plan_of<Text, Names...>.arg, spans);
}

// The tokens of `Text` filled as by `fill`.
template <template_text Text, template_text... Names>
VARLO_CHECKED_ENTRY tokens filled(hole_arg<Names>... args) {
  tokens out;
  fill<Text>(out, args...);
  return out;
}

// Appends one balanced token sequence, its last punct no longer joint to what follows.
void append_piece(tokens& out, token_span piece);

// `piece` with `with` in place of each `Self`, group jumps kept right.
tokens replace_self(token_span piece, token_span with);

inline token_span one(const token& t) {
  return token_span(&t, 1);
}

// "16usize" for 16: a length's value written afresh in decimal, kept in `texts`.
token make_usize(std::uint64_t value, text_arena& texts);

// The two tokens of a lifetime ("'a"): a joint "'" and the name, made at the call site; the name
// is a view into `lifetime`, which must outlive them.
tokens make_lifetime(std::string_view lifetime);

}  // namespace varlo
