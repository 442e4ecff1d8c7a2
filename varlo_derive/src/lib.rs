//! The derives of the [`varlo`](https://docs.rs/varlo) binary read/write library: `Pread`,
//! `Pwrite`, `SizeWith`, `IOread` and `IOwrite`.
//!
//! Depend on `varlo` rather than on this crate: it re-exports these derives at its root, each
//! under the same name as a trait of its own, and the generated code names its items through
//! `::varlo`.

use proc_macro::TokenStream;

mod bridge;

/// Declares the derive registry from one list: the `Derive` ids in registry order (the order of
/// the engine's table in `engine/expand/derives.def`, which a test checks) and one entry each.
macro_rules! derives {
    ($($(#[doc = $doc:literal])* $name:ident => $entry:ident,)*) => {
        /// The engine's derive ids, in registry order.
        #[derive(Clone, Copy, Debug)]
        enum Derive {
            $($name,)*
        }

        impl Derive {
            #[cfg(test)]
            const ALL: &'static [(Derive, &'static str)] = &[$((Derive::$name, stringify!($name)),)*];
        }

        $(
            $(#[doc = $doc])*
            #[proc_macro_derive($name, attributes(varlo))]
            pub fn $entry(input: TokenStream) -> TokenStream {
                bridge::expand(Derive::$name, input)
            }
        )*
    };
}

derives! {
    /// Implements `::varlo::ctx::TryFromCtx` for a struct, reading its fields in order.
    Pread => derive_pread,
    /// Implements `::varlo::ctx::TryIntoCtx` for a struct and a reference to it, writing its fields
    /// in order.
    Pwrite => derive_pwrite,
    /// Implements `::varlo::ctx::SizeWith` for a struct as the sum of its fields' sizes.
    SizeWith => derive_sizewith,
    /// Implements `::varlo::ctx::FromCtx` for a struct, reading its fields without an error path.
    IOread => derive_ioread,
    /// Implements `::varlo::ctx::IntoCtx` for a struct and a reference to it, writing its fields
    /// without an error path.
    IOwrite => derive_iowrite,
}

#[cfg(test)]
mod tests {
    use super::Derive;

    #[test]
    fn registry_matches_the_engine_table() {
        for &(derive, name) in Derive::ALL {
            assert_eq!(crate::bridge::engine_name(derive).as_deref(), Some(name));
        }
        assert_eq!(
            crate::bridge::engine_name_of_id(u32::try_from(Derive::ALL.len()).unwrap()),
            None
        );
    }
}
