// Whatever the engine is handed, the worst outcome is a stop with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>
#if __has_include(<pthread.h>)
#include <pthread.h>
#endif

#include "expand/expand.hpp"
#include "support.hpp"

namespace varlo {
namespace {

void expect_items_or_stop(const tokens& in, const std::string& what) {
  for (const derive_row& d : derive_table) {
    const expansion e = expand(d.id, in);
    if (e.stop) {
      EXPECT_FALSE(e.stop->empty()) << what;
      EXPECT_TRUE(e.items.empty()) << what;
    }
  }
}

// The declaration `hole` with its "$" replaced by `depth` nested parenthesis groups around an
// identifier, built by hand since the lexer stops at the reader's own limit.
tokens with_nested_groups(const std::string& hole, std::size_t depth) {
  const std::string source = hole.substr(0, hole.find('$')) + "X" + hole.substr(hole.find('$') + 1);
  tokens in = lex_ok(source);
  std::size_t at = 0;
  while (!is_ident(in[at], "X")) ++at;
  tokens nested;
  for (std::size_t i = 0; i < depth; ++i) {
    token open;
    open.kind = token_kind::open;
    open.delim = delimiter::paren;
    open.jump = static_cast<std::int32_t>(2 * (depth - i));
    nested.push_back(open);
  }
  nested.push_back(in[at]);
  for (std::size_t i = 0; i < depth; ++i) {
    token close;
    close.kind = token_kind::close;
    close.delim = delimiter::paren;
    close.jump = -static_cast<std::int32_t>(2 * (i + 1));
    nested.push_back(close);
  }
  in.erase(in.begin() + static_cast<std::ptrdiff_t>(at));
  in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), nested.begin(), nested.end());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i].kind == token_kind::open && i < at && i + in[i].jump >= at) {
      in[i].jump += static_cast<std::int32_t>(nested.size() - 1);
      in[i + in[i].jump].jump = -in[i].jump;
    }
    in[i].source = static_cast<std::uint32_t>(i);
  }
  return in;
}

const std::string deep_holes[] = {"struct S { a: $ }",  "struct S { #[varlo(ctx = $)] a: u8 }",
                                  "struct S<T = $> {}", "struct S { a: [u8; $] }",
                                  "enum E { A = $ }",   "struct S where $: Copy {}"};

// Groups nested as deep as rustc reads them in real code, and far past the reader's limit, in
// every position a derive reads.
TEST(robustness, deep_nesting_is_an_error) {
  for (const std::string& hole : deep_holes) {
    if (hole.starts_with("struct")) {
      // 129 groups, one past an older limit, and about as deep as the limit allows there.
      for (const std::size_t depth : {std::size_t(129), std::size_t(max_depth - 3)}) {
        const expansion e = expand(derive_id::pread, with_nested_groups(hole, depth));
        ASSERT_FALSE(e.stop) << hole << " at " << depth << ": " << *e.stop;
        EXPECT_FALSE(
            std::any_of(e.items.begin(), e.items.end(), [](const token& t) { return is_ident(t, "compile_error"); }))
            << hole << " at " << depth;
      }
    }
    const expansion e = expand(derive_id::pread, with_nested_groups(hole, 10000));
    if (hole.find("varlo") != std::string::npos) {
      // Attribute errors are reported in the generated code instead.
      ASSERT_FALSE(e.stop) << *e.stop;
      EXPECT_TRUE(
          std::any_of(e.items.begin(), e.items.end(), [](const token& t) { return is_ident(t, "compile_error"); }));
      continue;
    }
    ASSERT_TRUE(e.stop) << hole;
    EXPECT_EQ(*e.stop, "called `Result::unwrap()` on an `Err` value: nesting too deep") << hole;
  }
}

// Each place a derive reads, nested as deep as the reader takes it and one group deeper: the
// struct's braces and the attribute's own parentheses count towards the limit, angle brackets
// do not, and a `ctx` expression past it is reported in the generated code.
TEST(robustness, nesting_limits_at_their_edges) {
  struct row {
    std::string hole;
    std::size_t deepest;
  };
  const row rows[] = {
      {"struct S { a: $ }", max_depth - 1},
      {"struct S($);", max_depth - 1},
      {"struct S { #[varlo(ctx = $)] a: u8 }", max_depth - 1},
      {"struct S(#[varlo(ctx = $)] u8);", max_depth - 1},
      {"struct S<T = $> {}", max_depth},
      {"struct S { a: [u8; $] }", max_depth - 2},
      {"struct S where $: Copy {}", max_depth},
  };
  const auto says_too_deep = [](const tokens& items) {
    return std::any_of(items.begin(), items.end(), [](const token& t) {
      return t.kind == token_kind::literal && t.text == "\"nesting too deep\"";
    });
  };
  for (const row& r : rows) {
    const expansion taken = expand(derive_id::pread, with_nested_groups(r.hole, r.deepest));
    ASSERT_FALSE(taken.stop) << r.hole << " at " << r.deepest << ": " << *taken.stop;
    EXPECT_FALSE(says_too_deep(taken.items)) << r.hole << " at " << r.deepest;
    const expansion refused = expand(derive_id::pread, with_nested_groups(r.hole, r.deepest + 1));
    if (r.hole.find("varlo") != std::string::npos) {
      ASSERT_FALSE(refused.stop) << r.hole << ": " << *refused.stop;
      EXPECT_TRUE(says_too_deep(refused.items)) << r.hole;
    } else {
      ASSERT_TRUE(refused.stop) << r.hole;
      EXPECT_EQ(*refused.stop, "called `Result::unwrap()` on an `Err` value: nesting too deep") << r.hole;
    }
  }
}

// A source of `count` repetitions of `unit` between `head` and `tail`.
std::string chain(const std::string& head, const std::string& unit, const std::string& middle, const std::string& close,
                  std::size_t count, const std::string& tail) {
  std::string s = head;
  for (std::size_t i = 0; i < count; ++i) s += unit;
  s += middle;
  for (std::size_t i = 0; i < count; ++i) s += close;
  return s + tail;
}

struct small_stack_job {
  const std::vector<tokens>* inputs;
  bool done = false;
};

void* expand_all(void* arg) {
  auto* job = static_cast<small_stack_job*>(arg);
  for (const tokens& in : *job->inputs) {
    for (const derive_row& d : derive_table) expand(d.id, in);
  }
  job->done = true;
  return nullptr;
}

// The engine's stack use is bounded by its nesting limits: the deepest declarations it reads, and
// far deeper ones it refuses, expand on a thread with a small stack (the engine built for the
// compiler, at -O1, needs under half a MiB for the worst of these).
TEST(robustness, deep_nesting_fits_a_small_stack) {
#if __has_include(<pthread.h>)
  std::vector<tokens> inputs;
  for (const std::string& hole : deep_holes) {
    for (const std::size_t depth : {std::size_t(max_depth - 3), std::size_t(100000)}) {
      inputs.push_back(with_nested_groups(hole, depth));
    }
  }
  // Chains of grammar with few groups or none, at and far past the grammar's own limit.
  for (const std::size_t count : {std::size_t(1000), std::size_t(20000)}) {
    inputs.push_back(lex_ok(chain("struct S { a: [u8; ", "|x| ", "1", "", count, "] }")));
    inputs.push_back(lex_ok(chain("struct S { a: [u8; ", "- ", "1", "", count, "] }")));
    inputs.push_back(lex_ok(chain("struct S { a: ", "&", "u8", "", count, " }")));
    inputs.push_back(lex_ok(chain("struct S { a: ", "Vec<", "u8", ">", count, " }")));
  }
  // The shapes that take the most stack for each group, as deep as the lexer nests groups.
  inputs.push_back(lex_ok(chain("struct S { a: ", "Box<dyn Fn(&", "u8", ")>", max_depth - 3, " }")));
  inputs.push_back(lex_ok(chain("struct S { a: [u8; ", "if a { -(", "1", ") } else { 1 }", max_depth / 2 - 3, "] }")));
#if defined(__SANITIZE_ADDRESS__)
  const std::size_t stack = std::size_t(8) << 20;  // the sanitizer's red zones widen every frame
#else
  const std::size_t stack = std::size_t(2) << 20;
#endif
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stack), 0);
  small_stack_job job{&inputs};
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, expand_all, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_TRUE(job.done);
#else
  GTEST_SKIP() << "no POSIX threads to run on a small stack";
#endif
}

// Random token soups and damaged declarations built from the pieces of real ones.
TEST(robustness, random_input) {
  const tokens vocabulary = lex_ok(
      "struct enum union pub crate where for impl dyn fn unsafe extern \"C\" const mut as in move "
      "S T 'a 'b u8 _ 0 0x10 1.5 \"s\" b'x' : :: , ; = == => -> < > << >> + - * & && | || ! ? # . .. ..= @ $ ~");
  std::mt19937 random(7);
  const std::string seeds[] = {
      "#[derive(X)] pub struct S<'a, T: Copy = u8, const N: usize> where T: 'a { #[varlo(ctx = e)] pub a: [T; 4], "
      "b: &'a [u8], c: <T as Tr>::X, d: fn(u8) -> u8 }",
      "struct S(pub(crate) u8, [u8; 0x10], (u8, u16)) where u8: Copy;",
      "enum E<T> { A, B(T), C { x: u8 } = 3 }",
  };
  for (int round = 0; round < 3000; ++round) {
    tokens in;
    if (round % 2 == 0) {
      // A soup of tokens, in a balanced group or not at all.
      const std::size_t count = random() % 24;
      for (std::size_t i = 0; i < count; ++i) in.push_back(vocabulary[random() % vocabulary.size()]);
    } else {
      in = lex_ok(seeds[random() % std::size(seeds)]);
      // Swap a few leaf tokens for others; groups keep their shape.
      for (int edits = 1 + random() % 3; edits > 0; --edits) {
        token& t = in[random() % in.size()];
        if (t.kind == token_kind::open || t.kind == token_kind::close) continue;
        t = vocabulary[random() % vocabulary.size()];
      }
    }
    for (std::size_t i = 0; i < in.size(); ++i) in[i].source = static_cast<std::uint32_t>(i);
    expect_items_or_stop(in, "round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace varlo
