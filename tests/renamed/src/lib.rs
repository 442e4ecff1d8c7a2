//! The derives' code names the runtime `::varlo` (and `varlo::Error` in the bounds of generic
//! structs); with the dependency renamed, this line gives it that name again.

extern crate binary as varlo;

#[cfg(test)]
mod tests {
    use binary::{Cread, Cwrite, Endian, IOread, IOwrite, Pread, Pwrite, SizeWith, LE};

    #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
    struct Header {
        magic: [u8; 2],
        #[varlo(ctx = binary::BE)]
        len: u16,
    }

    #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
    struct Pair<T> {
        first: T,
        second: T,
    }

    #[test]
    fn all_five_derives_under_the_other_name() {
        let bytes = [b'V', b'R', 0, 9];
        let header = Header {
            magic: *b"VR",
            len: 9,
        };
        assert_eq!(bytes.pread_with::<Header>(0, LE), Ok(header));
        assert_eq!(bytes.cread_with::<Header>(0, LE), header);
        assert_eq!(Header::size_with(&LE), 4);
        let mut out = [0u8; 4];
        assert_eq!(out.pwrite_with(&header, 0, LE), Ok(4));
        out.cwrite_with(header, 0, Endian::Big);
        assert_eq!(out, bytes);

        let pair = Pair {
            first: 1u16,
            second: 2,
        };
        assert_eq!(out.pwrite_with(pair, 0, LE), Ok(4));
        assert_eq!(out.pread_with::<Pair<u16>>(0, LE), Ok(pair));
        assert_eq!(out.cread_with::<Pair<u16>>(0, LE), pair);
        assert_eq!(Pair::<u16>::size_with(&LE), 4);
        out.cwrite_with(pair, 0, LE);
        assert_eq!(out, [1, 0, 2, 0]);
    }
}
