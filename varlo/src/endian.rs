//! Byte order, the context that every number read and write takes.

/// The byte order of a number in the buffer.
///
/// Every number impl of this crate takes an `Endian` as its context, and so does every derived
/// impl, which hands it on to each field.
///
/// ```
/// use varlo::{Endian, Pread};
///
/// let bytes = [0x12, 0x34];
/// assert_eq!(bytes.pread_with::<u16>(0, Endian::Little).unwrap(), 0x3412);
/// assert_eq!(bytes.pread_with::<u16>(0, Endian::Big).unwrap(), 0x1234);
/// assert_eq!(Endian::default(), Endian::Little);
/// ```
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash, Default)]
pub enum Endian {
    /// Least significant byte first.
    #[default]
    Little,
    /// Most significant byte first, the order of network protocols.
    Big,
}

/// Little endian, least significant byte first.
///
/// ```
/// use varlo::{Pwrite, LE};
///
/// let mut bytes = [0u8; 2];
/// bytes.pwrite_with(0x1234u16, 0, LE).unwrap();
/// assert_eq!(bytes, [0x34, 0x12]);
/// ```
pub const LE: Endian = Endian::Little;

/// Big endian, most significant byte first.
///
/// ```
/// use varlo::{Pwrite, BE};
///
/// let mut bytes = [0u8; 2];
/// bytes.pwrite_with(0x1234u16, 0, BE).unwrap();
/// assert_eq!(bytes, [0x12, 0x34]);
/// ```
pub const BE: Endian = Endian::Big;

/// Network byte order, which is big endian.
///
/// ```
/// assert_eq!(varlo::NETWORK, varlo::BE);
/// ```
pub const NETWORK: Endian = Endian::Big;

/// The byte order of the target this crate is compiled for.
///
/// ```
/// use varlo::{Pread, NATIVE};
///
/// let bytes = 7u32.to_ne_bytes();
/// assert_eq!(bytes.pread_with::<u32>(0, NATIVE).unwrap(), 7);
/// ```
#[cfg(target_endian = "little")]
pub const NATIVE: Endian = Endian::Little;

/// The byte order of the target this crate is compiled for.
///
/// ```
/// use varlo::{Pread, NATIVE};
///
/// let bytes = 7u32.to_ne_bytes();
/// assert_eq!(bytes.pread_with::<u32>(0, NATIVE).unwrap(), 7);
/// ```
#[cfg(target_endian = "big")]
pub const NATIVE: Endian = Endian::Big;

impl Endian {
    /// Tells whether this is little endian.
    ///
    /// ```
    /// assert!(varlo::LE.is_little());
    /// assert!(!varlo::BE.is_little());
    /// ```
    pub const fn is_little(self) -> bool {
        matches!(self, Endian::Little)
    }

    /// Tells whether this is big endian.
    ///
    /// ```
    /// assert!(varlo::NETWORK.is_big());
    /// assert!(!varlo::LE.is_big());
    /// ```
    pub const fn is_big(self) -> bool {
        matches!(self, Endian::Big)
    }
}
