#include "tokens/wire.hpp"

#include <limits>

#include "tokens/printer.hpp"

namespace varlo {

namespace {

enum tag : std::uint8_t { tag_open, tag_close, tag_ident, tag_punct, tag_literal, tag_copy, tag_text };

// Reads the input buffer front to back; every read checks the bounds and fails past them.
struct wire_reader {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
};

bool read_u8(wire_reader& r, std::uint8_t& v) {
  if (r.pos >= r.bytes.size()) return false;
  v = r.bytes[r.pos++];
  return true;
}

bool read_u32(wire_reader& r, std::uint32_t& v) {
  if (r.bytes.size() - r.pos < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(r.bytes[r.pos + i]) << (8 * i);
  r.pos += 4;
  return true;
}

// A length-prefixed, non-empty byte string, viewed where it lies in the buffer.
bool read_text(wire_reader& r, std::string_view& s) {
  std::uint32_t len = 0;
  if (!read_u32(r, len) || len == 0 || r.bytes.size() - r.pos < len) return false;
  s = std::string_view(reinterpret_cast<const char*>(r.bytes.data() + r.pos), len);
  r.pos += len;
  return true;
}

bool malformed(std::string_view& error, text_arena& texts, std::size_t offset, std::string_view what,
               std::string_view detail = {}) {
  error = texts.join({"malformed token buffer at byte ", decimal(offset).view(), ": ", what, detail});
  return false;
}

void put_u8(std::vector<std::uint8_t>& w, std::uint8_t v) {
  w.push_back(v);
}

void put_u32(std::vector<std::uint8_t>& w, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) w.push_back(std::uint8_t(v >> (8 * i)));
}

void put_text(std::vector<std::uint8_t>& w, std::string_view s) {
  put_u32(w, static_cast<std::uint32_t>(s.size()));
  w.insert(w.end(), s.begin(), s.end());
}

// One record that makes `t` afresh, positioned at `span` (an input index or the call site).
void put_made(std::vector<std::uint8_t>& w, const token& t, std::uint32_t span) {
  switch (t.kind) {
    case token_kind::open:
      put_u8(w, tag_open);
      put_u8(w, std::uint8_t(t.delim));
      put_u32(w, span);
      break;
    case token_kind::close: put_u8(w, tag_close); break;
    case token_kind::ident:
      put_u8(w, tag_ident);
      put_u32(w, span);
      put_text(w, t.text);
      break;
    case token_kind::punct:
      put_u8(w, tag_punct);
      put_u8(w, std::uint8_t(t.ch));
      put_u8(w, t.joint ? 1 : 0);
      put_u32(w, span);
      break;
    case token_kind::literal:
      put_u8(w, tag_literal);
      put_u32(w, span);
      put_text(w, t.text);
      break;
  }
}

// Whether the compiler's own token `b` can stand for `a` unchanged; spacing counts even before a
// non-punct, since a copy brings the original spacing along.
bool same_token(const token& a, const token& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case token_kind::ident:
    case token_kind::literal: return a.text == b.text;
    case token_kind::punct: return a.ch == b.ch && a.joint == b.joint;
    case token_kind::open:
    case token_kind::close: return a.delim == b.delim;
  }
  return false;
}

// What encoding needs to know of the output, worked out without trusting its jumps: the
// matching close of every open (an unclosed open gets the end, an unmatched close is dropped), and
// how many tokens with an input source precede each position.
struct output_map {
  std::vector<std::uint32_t> close_of;  // for an open: index of its close, or out.size()
  std::vector<std::uint8_t> dropped;    // 1 for an unmatched close
  std::vector<std::uint32_t> sourced_before;
};

output_map map_output(const tokens& out, const tokens& in) {
  output_map map;
  const std::size_t n = out.size();
  map.close_of.assign(n, static_cast<std::uint32_t>(n));
  map.dropped.assign(n, 0);
  map.sourced_before.assign(n + 1, 0);
  std::vector<std::uint32_t> open;
  for (std::size_t i = 0; i < n; ++i) {
    const token& t = out[i];
    map.sourced_before[i + 1] = map.sourced_before[i] + (t.source < in.size() ? 1 : 0);
    if (t.kind == token_kind::open) {
      open.push_back(static_cast<std::uint32_t>(i));
    } else if (t.kind == token_kind::close) {
      if (open.empty()) {
        map.dropped[i] = 1;
      } else {
        map.close_of[open.back()] = static_cast<std::uint32_t>(i);
        open.pop_back();
      }
    }
  }
  return map;
}

// Whether the group opening at out[at] is input group out[at].source token for token.
bool copies_group(const tokens& out, std::size_t at, std::size_t close, const tokens& in) {
  const std::uint32_t k = out[at].source;
  if (close >= out.size() || in[k].kind != token_kind::open) return false;
  const std::size_t len = close - at;
  if (in[k].jump < 0 || std::size_t(in[k].jump) != len) return false;
  for (std::size_t j = 0; j <= len; ++j) {
    if (out[at + j].source != k + j || !same_token(out[at + j], in[k + j])) return false;
  }
  return true;
}

// Emits made tokens [begin, end) as one text record; trailing joint puncts go as punct records,
// since text ending in "'" or ":" would not lex into the joint punct that the next record needs.
void put_run(std::vector<std::uint8_t>& w, const tokens& out, std::size_t begin, std::size_t end) {
  std::size_t text_end = end;
  while (text_end > begin && out[text_end - 1].kind == token_kind::punct && out[text_end - 1].joint) --text_end;
  if (text_end > begin) {
    put_u8(w, tag_text);
    // The text is printed in place, after its length's room.
    const std::size_t length_at = w.size();
    put_u32(w, 0);
    print_tokens(token_span(out).subspan(begin, text_end - begin), w);
    const auto length = static_cast<std::uint32_t>(w.size() - length_at - 4);
    for (int i = 0; i < 4; ++i) w[length_at + i] = std::uint8_t(length >> (8 * i));
  }
  for (std::size_t i = text_end; i < end; ++i) put_made(w, out[i], call_site);
}

}  // namespace

bool decode_input(std::span<const std::uint8_t> bytes, tokens& out, text_arena& texts, std::string_view& error) {
  out.clear();
  out.reserve(bytes.size() / 8);
  std::vector<std::uint32_t> open;
  wire_reader r{bytes};
  while (r.pos < bytes.size()) {
    const std::size_t at = r.pos;
    // Sources are u32 with call_site reserved, and jumps are i32.
    if (out.size() >= std::size_t(std::numeric_limits<std::int32_t>::max())) {
      return malformed(error, texts, at, "too many tokens");
    }
    std::uint8_t tag = 0;
    read_u8(r, tag);
    token t;
    t.source = static_cast<std::uint32_t>(out.size());
    switch (tag) {
      case tag_open: {
        std::uint8_t d = 0;
        if (!read_u8(r, d)) return malformed(error, texts, at, "truncated group open");
        if (d > std::uint8_t(delimiter::none)) return malformed(error, texts, at, "unknown delimiter");
        t.kind = token_kind::open;
        t.delim = delimiter(d);
        open.push_back(t.source);
        break;
      }
      case tag_close:
        if (open.empty()) return malformed(error, texts, at, "group close without an open");
        t.kind = token_kind::close;
        t.delim = out[open.back()].delim;
        out.push_back(t);
        link_group(out, open.back());
        open.pop_back();
        continue;
      case tag_ident:
      case tag_literal:
        if (!read_text(r, t.text)) return malformed(error, texts, at, "truncated or empty token text");
        t.kind = tag == tag_ident ? token_kind::ident : token_kind::literal;
        break;
      case tag_punct: {
        std::uint8_t c = 0;
        std::uint8_t joint = 0;
        if (!read_u8(r, c) || !read_u8(r, joint)) return malformed(error, texts, at, "truncated punct");
        if (!is_punct_char(char(c))) return malformed(error, texts, at, "unknown punct character");
        if (joint > 1) return malformed(error, texts, at, "bad punct spacing");
        t.kind = token_kind::punct;
        t.ch = char(c);
        t.joint = joint == 1;
        break;
      }
      default: return malformed(error, texts, at, "unknown record tag ", decimal(tag).view());
    }
    out.push_back(t);
  }
  if (!open.empty()) return malformed(error, texts, bytes.size(), "unclosed group");
  return true;
}

std::vector<std::uint8_t> encode_output(const tokens& out, const tokens& in) {
  const output_map map = map_output(out, in);
  std::vector<std::uint8_t> w;
  w.reserve(out.size() * 4);
  const std::size_t n = out.size();
  std::size_t run = n;  // start of the pending run of made tokens, or n for none
  auto flush = [&](std::size_t end) {
    if (run < end) put_run(w, out, run, end);
    run = n;
  };
  std::size_t i = 0;
  while (i < n) {
    const token& t = out[i];
    if (t.kind == token_kind::close) {
      flush(i);
      if (!map.dropped[i]) put_u8(w, tag_close);
      ++i;
      continue;
    }
    const bool made = t.source >= in.size();
    if (made) {
      if (t.kind == token_kind::open) {
        const std::size_t close = map.close_of[i];
        // A group of made tokens alone joins the run; an invisible one would print as its bare
        // content, so it keeps its records.
        if (close < n && !is_invisible(t) && map.sourced_before[close + 1] == map.sourced_before[i]) {
          if (run == n) run = i;
          i = close + 1;
          continue;
        }
        flush(i);
        put_made(w, t, call_site);
        ++i;
        continue;
      }
      if (run == n) run = i;
      ++i;
      continue;
    }
    flush(i);
    if (t.kind == token_kind::open) {
      const std::size_t close = map.close_of[i];
      if (copies_group(out, i, close, in)) {
        put_u8(w, tag_copy);
        put_u32(w, t.source);
        i = close + 1;
        continue;
      }
      put_made(w, t, t.source);
    } else if (same_token(t, in[t.source])) {
      put_u8(w, tag_copy);
      put_u32(w, t.source);
    } else {
      put_made(w, t, t.source);
    }
    ++i;
  }
  flush(n);
  // An open left without its close still gets one (runs and copies never hold such an open), so
  // the records always balance.
  for (std::size_t j = 0; j < n; ++j) {
    if (out[j].kind == token_kind::open && map.close_of[j] == n) put_u8(w, tag_close);
  }
  return w;
}

}  // namespace varlo
