struct Raw { r#type: u8, r#struct: u16 }
