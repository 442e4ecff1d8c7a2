//! Nothing but the home of `tests/compile_fail.rs`, whose cases use `varlo` as a user does.
