//! Carries token trees to the C++ engine and back through the record format of
//! `engine/tokens/wire.hpp`, keeping every input token so that copies and positions survive the
//! trip.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use crate::Derive;

#[repr(C)]
struct RawResult {
    data: *mut u8,
    len: usize,
    status: i32,
}

extern "C" {
    fn varlo_expand(derive: u32, input: *const u8, len: usize, out: *mut RawResult);
    fn varlo_free(result: *mut RawResult);
    #[cfg(test)]
    fn varlo_derive_name(derive: u32) -> *const std::ffi::c_char;
}

/// The engine's name for derive id `id`, for checking the registry against the engine's table.
#[cfg(test)]
pub(crate) fn engine_name_of_id(id: u32) -> Option<String> {
    // SAFETY: the engine returns null or a pointer to a static NUL-terminated name.
    let name = unsafe { varlo_derive_name(id) };
    if name.is_null() {
        return None;
    }
    // SAFETY: as above; the name lives as long as the program.
    let name = unsafe { std::ffi::CStr::from_ptr(name) };
    Some(name.to_string_lossy().into_owned())
}

#[cfg(test)]
pub(crate) fn engine_name(derive: Derive) -> Option<String> {
    engine_name_of_id(derive as u32)
}

/// The engine's result, freed by the engine when dropped, also while a panic unwinds.
struct Expanded(RawResult);

impl Expanded {
    fn bytes(&self) -> &[u8] {
        if self.0.data.is_null() {
            &[]
        } else {
            // SAFETY: the engine hands over `len` initialized bytes at `data`, which stay alive
            // until varlo_free in drop.
            unsafe { std::slice::from_raw_parts(self.0.data, self.0.len) }
        }
    }
}

impl Drop for Expanded {
    fn drop(&mut self) {
        // SAFETY: the result came from varlo_expand and is freed once.
        unsafe { varlo_free(&mut self.0) }
    }
}

const TAG_OPEN: u8 = 0;
const TAG_CLOSE: u8 = 1;
const TAG_IDENT: u8 = 2;
const TAG_PUNCT: u8 = 3;
const TAG_LITERAL: u8 = 4;
const TAG_COPY: u8 = 5;
const TAG_TEXT: u8 = 6;
const CALL_SITE: u32 = 0xffff_ffff;

/// The input tokens by record index: a group stands at both its open and its close record.
struct Entries {
    trees: Vec<TokenTree>,
    /// Record indexes of group closes, ascending, to tell a group's close record from its open.
    closes: Vec<u32>,
}

/// Runs one derive on the tokens of one declaration; a stop of the expansion panics with its
/// message, which the compiler reports at the derive.
pub(crate) fn expand(derive: Derive, input: TokenStream) -> TokenStream {
    let mut records = Vec::new();
    let entries = encode_input(input, &mut records);
    let mut raw = RawResult {
        data: std::ptr::null_mut(),
        len: 0,
        status: 1,
    };
    // SAFETY: `records` outlives the call and `raw` is a valid place for the result.
    unsafe { varlo_expand(derive as u32, records.as_ptr(), records.len(), &mut raw) };
    let expanded = Expanded(raw);
    if expanded.0.status == 0 {
        return decode_output(expanded.bytes(), &entries);
    }
    let Ok(message) = std::str::from_utf8(expanded.bytes()) else {
        internal("a stop message that is not UTF-8")
    };
    if message.is_empty() {
        internal("a stop without a message");
    }
    panic!("{message}")
}

/// `n` as the 32 bits that a record holds for a length or an index, which nothing the compiler
/// hands a derive comes near.
fn record_u32(n: usize) -> u32 {
    let Ok(n) = u32::try_from(n) else {
        panic!("a declaration too large for the varlo engine")
    };
    n
}

fn put_text(out: &mut Vec<u8>, s: &str) {
    out.extend_from_slice(&record_u32(s.len()).to_le_bytes());
    out.extend_from_slice(s.as_bytes());
}

fn delimiter_code(d: Delimiter) -> u8 {
    match d {
        Delimiter::Parenthesis => 0,
        Delimiter::Brace => 1,
        Delimiter::Bracket => 2,
        Delimiter::None => 3,
    }
}

/// Writes one input record per token into `out`, walking groups with an explicit stack, and
/// returns the tokens by record index.
fn encode_input(input: TokenStream, out: &mut Vec<u8>) -> Entries {
    let mut entries = Entries {
        trees: Vec::new(),
        closes: Vec::new(),
    };
    let mut stack = Vec::new();
    stack.push((input.into_iter(), None::<Group>));
    while let Some((trees, group)) = stack.last_mut() {
        let Some(tree) = trees.next() else {
            if let Some(group) = group.take() {
                out.push(TAG_CLOSE);
                entries.closes.push(record_u32(entries.trees.len()));
                entries.trees.push(TokenTree::Group(group));
            }
            stack.pop();
            continue;
        };
        match &tree {
            TokenTree::Group(g) => {
                out.push(TAG_OPEN);
                out.push(delimiter_code(g.delimiter()));
                stack.push((g.stream().into_iter(), Some(g.clone())));
            }
            TokenTree::Ident(i) => {
                out.push(TAG_IDENT);
                put_text(out, &i.to_string());
            }
            TokenTree::Punct(p) => {
                out.push(TAG_PUNCT);
                out.push(p.as_char() as u8);
                out.push(u8::from(p.spacing() == Spacing::Joint));
            }
            TokenTree::Literal(l) => {
                out.push(TAG_LITERAL);
                put_text(out, &l.to_string());
            }
        }
        entries.trees.push(tree);
    }
    entries
}

/// Reads the engine's output records front to back; any malformed record is an engine bug and
/// panics with an internal-error message.
struct Records<'a> {
    /// The records not read yet.
    rest: &'a [u8],
}

impl<'a> Records<'a> {
    fn u8(&mut self) -> u8 {
        let Some((&byte, rest)) = self.rest.split_first() else {
            internal("truncated output record")
        };
        self.rest = rest;
        byte
    }

    fn u32(&mut self) -> u32 {
        let Some((bytes, rest)) = self.rest.split_first_chunk() else {
            internal("truncated output record")
        };
        self.rest = rest;
        u32::from_le_bytes(*bytes)
    }

    fn text(&mut self) -> &'a str {
        let len = self.u32() as usize;
        if self.rest.len() < len {
            internal("truncated output text")
        }
        let (bytes, rest) = self.rest.split_at(len);
        self.rest = rest;
        let Ok(text) = std::str::from_utf8(bytes) else {
            internal("output text is not UTF-8")
        };
        text
    }
}

fn internal(what: &str) -> ! {
    internal_at(what, "")
}

/// `internal` with the text it is about.
fn internal_at(what: &str, text: &str) -> ! {
    panic!("internal error in the varlo engine: {what}{text}")
}

impl Entries {
    fn get(&self, k: u32) -> &TokenTree {
        let Some(tree) = self.trees.get(k as usize) else {
            internal("output names an input token that does not exist")
        };
        tree
    }

    /// Whether input record `k` is a group's close rather than its open.
    fn is_close(&self, k: u32) -> bool {
        self.closes.binary_search(&k).is_ok()
    }

    /// The position of input record `k`: a group's opening or closing delimiter by which record
    /// `k` is.
    fn span(&self, k: u32) -> Span {
        if k == CALL_SITE {
            return Span::call_site();
        }
        match self.get(k) {
            TokenTree::Group(g) if self.is_close(k) => g.span_close(),
            TokenTree::Group(g) => g.span_open(),
            tree => tree.span(),
        }
    }
}

fn delimiter_of(code: u8) -> Delimiter {
    match code {
        0 => Delimiter::Parenthesis,
        1 => Delimiter::Brace,
        2 => Delimiter::Bracket,
        3 => Delimiter::None,
        _ => internal("unknown delimiter in output"),
    }
}

/// An open group of the output: its delimiter and position, the streams collected so far and
/// the trees made since the last of them. Trees wait in a batch because every call into the
/// compiler's token interface is costly.
struct Frame {
    delimiter: Delimiter,
    span: Span,
    streams: Vec<TokenStream>,
    trees: Vec<TokenTree>,
}

impl Frame {
    fn new(delimiter: Delimiter, span: Span) -> Frame {
        Frame {
            delimiter,
            span,
            streams: Vec::new(),
            trees: Vec::new(),
        }
    }

    fn push_stream(&mut self, stream: TokenStream) {
        self.flush_trees();
        self.streams.push(stream);
    }

    fn flush_trees(&mut self) {
        if !self.trees.is_empty() {
            let trees = std::mem::take(&mut self.trees);
            self.streams.push(trees.into_iter().collect());
        }
    }

    fn finish(mut self) -> TokenStream {
        self.flush_trees();
        if self.streams.len() == 1 {
            if let Some(stream) = self.streams.pop() {
                return stream;
            }
        }
        self.streams.into_iter().collect()
    }
}

/// Builds the output `TokenStream` from the engine's records, keeping the groups still open on an
/// explicit stack.
fn decode_output(bytes: &[u8], entries: &Entries) -> TokenStream {
    let mut r = Records { rest: bytes };
    // The innermost open group, and the groups around it out to the top level.
    let mut current = Frame::new(Delimiter::None, Span::call_site());
    let mut outer = Vec::new();
    while !r.rest.is_empty() {
        match r.u8() {
            TAG_OPEN => {
                let delimiter = delimiter_of(r.u8());
                let span = entries.span(r.u32());
                outer.push(std::mem::replace(&mut current, Frame::new(delimiter, span)));
            }
            TAG_CLOSE => {
                let Some(parent) = outer.pop() else {
                    internal("unbalanced group close in output")
                };
                let frame = std::mem::replace(&mut current, parent);
                let (delimiter, span) = (frame.delimiter, frame.span);
                let mut group = Group::new(delimiter, frame.finish());
                group.set_span(span);
                current.trees.push(TokenTree::Group(group));
            }
            TAG_IDENT => {
                let span = entries.span(r.u32());
                let text = r.text();
                let ident = match text.strip_prefix("r#") {
                    Some(name) if !name.is_empty() => Ident::new_raw(name, span),
                    _ => Ident::new(text, span),
                };
                current.trees.push(TokenTree::Ident(ident));
            }
            TAG_PUNCT => {
                let ch = r.u8() as char;
                let spacing = if r.u8() == 1 {
                    Spacing::Joint
                } else {
                    Spacing::Alone
                };
                let mut punct = Punct::new(ch, spacing);
                punct.set_span(entries.span(r.u32()));
                current.trees.push(TokenTree::Punct(punct));
            }
            TAG_LITERAL => {
                let span = entries.span(r.u32());
                let text = r.text();
                let Ok(mut literal) = text.parse::<Literal>() else {
                    internal_at("bad literal in output: ", text)
                };
                literal.set_span(span);
                current.trees.push(TokenTree::Literal(literal));
            }
            TAG_COPY => {
                let tree = entries.get(r.u32()).clone();
                current.trees.push(tree);
            }
            TAG_TEXT => {
                let text = r.text();
                let Ok(stream) = text.parse() else {
                    internal_at("output text does not lex: ", text)
                };
                current.push_stream(stream);
            }
            _ => internal("unknown output record tag"),
        }
    }
    if !outer.is_empty() {
        internal("unclosed group in output");
    }
    current.finish()
}
