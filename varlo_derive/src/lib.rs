//! The derives of the [`varlo`](https://docs.rs/varlo) binary read/write library: `Pread`,
//! `Pwrite`, `SizeWith`, `IOread` and `IOwrite`.
//!
//! Depend on `varlo` rather than on this crate: it re-exports these derives beside the traits
//! they implement, and the generated code names its items through `::varlo`.

use proc_macro::TokenStream;

mod bridge;

/// Implements `::varlo::ctx::TryFromCtx` for a struct, reading its fields in order.
#[proc_macro_derive(Pread, attributes(varlo))]
pub fn derive_pread(input: TokenStream) -> TokenStream {
    bridge::expand(bridge::Derive::Pread, input)
}

/// Implements `::varlo::ctx::TryIntoCtx` for a struct and a reference to it, writing its fields
/// in order.
#[proc_macro_derive(Pwrite, attributes(varlo))]
pub fn derive_pwrite(input: TokenStream) -> TokenStream {
    bridge::expand(bridge::Derive::Pwrite, input)
}

/// Implements `::varlo::ctx::SizeWith` for a struct as the sum of its fields' sizes.
#[proc_macro_derive(SizeWith, attributes(varlo))]
pub fn derive_sizewith(input: TokenStream) -> TokenStream {
    bridge::expand(bridge::Derive::SizeWith, input)
}

/// Implements `::varlo::ctx::FromCtx` for a struct, reading its fields without an error path.
#[proc_macro_derive(IOread, attributes(varlo))]
pub fn derive_ioread(input: TokenStream) -> TokenStream {
    bridge::expand(bridge::Derive::IOread, input)
}

/// Implements `::varlo::ctx::IntoCtx` for a struct and a reference to it, writing its fields
/// without an error path.
#[proc_macro_derive(IOwrite, attributes(varlo))]
pub fn derive_iowrite(input: TokenStream) -> TokenStream {
    bridge::expand(bridge::Derive::IOwrite, input)
}
