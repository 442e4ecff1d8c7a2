//! varlo-expand: the program is the tool's C++ (`src/varlo_expand.cpp`, with its lexer of source
//! text and its readable layout beside it), whose `main` is the entry; the build script compiles
//! it with the engine. `varlo-expand --help` says what it does.
#![no_main]
