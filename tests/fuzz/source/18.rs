struct Bad<$l> { a: &$l u8 }
