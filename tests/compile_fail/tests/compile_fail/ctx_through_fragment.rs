// A `ctx` expression handed to a macro body that writes the derive itself cannot see the derive's
// `ctx`: macro_rules! hygiene keeps the body's locals from the caller's tokens.
use varlo::{SizeWith, BE, LE};

macro_rules! sized {
    ($name:ident, $e:expr) => {
        #[derive(SizeWith)]
        struct $name {
            #[varlo(ctx = $e)]
            a: u16,
        }
    };
}

sized!(Fragment, if ctx.is_big() { LE } else { BE });

fn main() {}
