struct Generic<T = u8, U: ?Sized + Send = dyn Tr> where for<'x> &'x T: Into<u8>, U: 'static { a: T, b: Box<U> }
