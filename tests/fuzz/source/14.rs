struct Dyn<'a> { f: &'a (dyn Fn(&[u8]) -> usize + Send + 'a), g: Box<dyn for<'b> Fn(&'b u8)> }
