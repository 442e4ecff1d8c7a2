struct Wrap<T: Copy + 'static, const N: usize>([T; N]) where T: Default;
