//! Reads a license text from a file and shows it through libhvlic with an
//! `extern "C"` block: hvlic's JSON form, then the eight fields on one line as
//! hvlic's plain form prints them. Run it from the project folder,
//! against the build tree (after cmake --workflow --preset default; the
//! program finds the library there):
//!
//!     $ rustc --edition 2021 -C link-args="$(PKG_CONFIG_PATH=build/default pkg-config --libs hvlic)" -o hvlic_show examples/rust/hvlic_show.rs   # in the project folder
//!     $ ./hvlic_show examples/license.txt   # in the project folder
//!
//! or against the installed packages (libhvlic-dev, rustc):
//!
//!     $ rustc --edition 2021 -o hvlic_show examples/rust/hvlic_show.rs   # in the project folder
//!     $ ./hvlic_show examples/license.txt   # in the project folder

use std::ffi::CStr;
use std::io::Write;
use std::os::raw::{c_char, c_int};
use std::process::exit;

const RECORD_SIZE: usize = 165;
const FORM_JSON: c_int = 2;
const FORM_MAX: usize = 512;
const OK: c_int = 0;

#[repr(C)]
struct Record {
    bytes: [u8; RECORD_SIZE],
}

#[repr(C)]
struct Fields {
    category: u8,
    kind: u8,
    sn: [c_char; 33],
    resource_unit: i32,
    available_unit: i32,
    start_time: u64,
    end_time: u64,
    package_key: [c_char; 44],
}

#[link(name = "hvlic")]
extern "C" {
    fn hvlic_decode(text: *const c_char, length: usize, record: *mut Record, position: *mut usize) -> c_int;
    fn hvlic_read_fields(record: *const Record, fields: *mut Fields) -> c_int;
    fn hvlic_format(record: *const Record, form: c_int, out: *mut c_char, capacity: usize) -> usize;
    fn hvlic_verdict_text(verdict: c_int) -> *const c_char;
}

/// A NUL-terminated field's text.
fn text_of(field: &[c_char]) -> &[u8] {
    unsafe { CStr::from_ptr(field.as_ptr()) }.to_bytes()
}

fn main() {
    let args: Vec<String> = std::env::args().collect();
    if args.len() != 2 {
        eprintln!("usage: {} LICENSE-FILE", args[0]);
        exit(2);
    }
    let mut text = std::fs::read(&args[1]).unwrap_or_else(|e| {
        eprintln!("{}: {}", args[1], e);
        exit(2)
    });
    while text.last().map_or(false, |c| *c == b'\n' || *c == b'\r') {
        text.pop();
    }

    let mut record = Record { bytes: [0; RECORD_SIZE] };
    let mut position = 0usize;
    let verdict = unsafe { hvlic_decode(text.as_ptr() as *const c_char, text.len(), &mut record, &mut position) };
    if verdict != OK {
        let reason = unsafe { CStr::from_ptr(hvlic_verdict_text(verdict)) }.to_string_lossy();
        eprintln!("{}: {} (column {})", args[1], reason, position + 1);
        exit(1);
    }

    let mut out = std::io::stdout().lock();
    let mut form = [0 as c_char; FORM_MAX];
    let length = unsafe { hvlic_format(&record, FORM_JSON, form.as_mut_ptr(), form.len()) };
    let form_bytes: Vec<u8> = form[..length].iter().map(|c| *c as u8).collect();
    out.write_all(&form_bytes).unwrap();

    let mut f = std::mem::MaybeUninit::<Fields>::uninit();
    let f = unsafe {
        hvlic_read_fields(&record, f.as_mut_ptr());
        f.assume_init()
    };
    let mut line = format!("{} {} ", f.category, f.kind).into_bytes();
    line.extend_from_slice(text_of(&f.sn));
    line.extend_from_slice(format!(" {} {} {} {} ", f.resource_unit, f.available_unit, f.start_time, f.end_time).as_bytes());
    line.extend_from_slice(text_of(&f.package_key));
    line.push(b'\n');
    out.write_all(&line).unwrap();
}
