//! Carries token trees to the C++ engine and back through the record format of
//! `engine/tokens/wire.hpp`, keeping every input token so that copies and positions survive the
//! trip.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::str::FromStr;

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
    match expanded.0.status {
        0 => decode_output(expanded.bytes(), &entries),
        _ => {
            let message = String::from_utf8_lossy(expanded.bytes()).into_owned();
            drop(expanded);
            if message.is_empty() {
                panic!("internal error in the varlo engine: a stop without a message");
            }
            panic!("{}", message)
        }
    }
}

fn put_u32(out: &mut Vec<u8>, v: u32) {
    out.extend_from_slice(&v.to_le_bytes());
}

fn put_text(out: &mut Vec<u8>, s: &str) {
    put_u32(out, s.len() as u32);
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
    let mut stack = vec![(input.into_iter(), None::<Group>)];
    while let Some((iter, _)) = stack.last_mut() {
        let Some(tree) = iter.next() else {
            let (_, group) = stack.pop().unwrap();
            if let Some(group) = group {
                out.push(TAG_CLOSE);
                entries.closes.push(entries.trees.len() as u32);
                entries.trees.push(TokenTree::Group(group));
            }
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
    bytes: &'a [u8],
    pos: usize,
}

impl<'a> Records<'a> {
    fn u8(&mut self) -> u8 {
        let Some(&b) = self.bytes.get(self.pos) else {
            internal("truncated output record")
        };
        self.pos += 1;
        b
    }

    fn u32(&mut self) -> u32 {
        let Some(b) = self.bytes.get(self.pos..self.pos + 4) else {
            internal("truncated output record")
        };
        self.pos += 4;
        u32::from_le_bytes([b[0], b[1], b[2], b[3]])
    }

    fn text(&mut self) -> &'a str {
        let len = self.u32() as usize;
        let Some(b) = self.bytes.get(self.pos..self.pos.saturating_add(len)) else {
            internal("truncated output text")
        };
        self.pos += len;
        std::str::from_utf8(b).unwrap_or_else(|_| internal("output text is not UTF-8"))
    }
}

fn internal(what: &str) -> ! {
    panic!("internal error in the varlo engine: {}", what)
}

impl Entries {
    fn get(&self, k: u32) -> &TokenTree {
        self.trees
            .get(k as usize)
            .unwrap_or_else(|| internal("output names an input token that does not exist"))
    }

    /// The position of input record `k`: a group's opening or closing delimiter by which record
    /// `k` is.
    fn span(&self, k: u32) -> Span {
        if k == CALL_SITE {
            return Span::call_site();
        }
        match self.get(k) {
            TokenTree::Group(g) if self.closes.binary_search(&k).is_ok() => g.span_close(),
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
            self.streams.push(self.trees.drain(..).collect());
        }
    }

    fn finish(mut self) -> TokenStream {
        self.flush_trees();
        match self.streams.len() {
            1 => self.streams.pop().unwrap(),
            _ => self.streams.into_iter().collect(),
        }
    }
}

/// Builds the output TokenStream from the engine's records, walking groups with an explicit stack
/// whose bottom frame is the top level.
fn decode_output(bytes: &[u8], entries: &Entries) -> TokenStream {
    let mut r = Records { bytes, pos: 0 };
    let mut stack = vec![Frame::new(Delimiter::None, Span::call_site())];
    while r.pos < bytes.len() {
        let tag = r.u8();
        let current = stack.last_mut().unwrap();
        match tag {
            TAG_OPEN => {
                let delimiter = delimiter_of(r.u8());
                let span = entries.span(r.u32());
                stack.push(Frame::new(delimiter, span));
            }
            TAG_CLOSE => {
                if stack.len() == 1 {
                    internal("unbalanced group close in output");
                }
                let frame = stack.pop().unwrap();
                let (delimiter, span) = (frame.delimiter, frame.span);
                let mut group = Group::new(delimiter, frame.finish());
                group.set_span(span);
                stack
                    .last_mut()
                    .unwrap()
                    .trees
                    .push(TokenTree::Group(group));
            }
            TAG_IDENT => {
                let span = entries.span(r.u32());
                let text = r.text();
                let ident = match text.strip_prefix("r#") {
                    Some(raw) => Ident::new_raw(raw, span),
                    None => Ident::new(text, span),
                };
                current.trees.push(TokenTree::Ident(ident));
            }
            TAG_PUNCT => {
                let ch = char::from(r.u8());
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
                let mut literal = Literal::from_str(text)
                    .unwrap_or_else(|_| internal(&format!("bad literal in output: {}", text)));
                literal.set_span(span);
                current.trees.push(TokenTree::Literal(literal));
            }
            TAG_COPY => {
                let tree = entries.get(r.u32()).clone();
                current.trees.push(tree);
            }
            TAG_TEXT => {
                let text = r.text();
                let stream = TokenStream::from_str(text)
                    .unwrap_or_else(|_| internal(&format!("output text does not lex: {}", text)));
                current.push_stream(stream);
            }
            _ => internal("unknown output record tag"),
        }
    }
    if stack.len() != 1 {
        internal("unclosed group in output");
    }
    stack.pop().unwrap().finish()
}
