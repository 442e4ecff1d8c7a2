// Forms rustc accepts that the reader once refused: each declaration is one kind of fault.

// A qualified path first in a where clause.
pub struct QualifiedFirst<T: Iterator>
where
    <T as Iterator>::Item: Copy,
{
    a: T,
}

// Trait objects without `dyn` (2015 and 2018 editions).
pub struct BareParen<'a> {
    w: &'a mut (std::io::Write + 'a),
}
pub struct BareBox {
    f: Box<Fn(u8) -> u8 + Send>,
}
pub struct BareHigher {
    f: Box<for<'b> Fn(&'b u8)>,
}
pub struct BareLifetimeFirst<'a> {
    f: Box<'a + Send>,
}

// 2015-edition keywords as names.
pub struct Keywords {
    async: u8,
    dyn: u16,
    await: u32,
    try: u8,
}

// Bare trait objects as crates wrote them before `dyn`: a tuple field, a generic argument that
// starts with an identifier, a leading `::` path, and an unsized last field.
pub struct BareTuple<'a>(&'a (Tr + 'a));
pub struct BareArc {
    kv: std::sync::Arc<KV + Sync + Send>,
}
pub struct BareRooted {
    e: Box<::std::error::Error + Send + Sync>,
}
pub struct BareUnsized<'a> {
    head: u8,
    f: Tr + 'a,
}

// Raw lifetimes name the plain lifetime.
pub struct Raw<'r#a> {
    a: &'r#a u8,
}

