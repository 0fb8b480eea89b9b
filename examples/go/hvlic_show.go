// Reads a license text from a file and shows it through libhvlic with cgo:
// hvlic's JSON form, then the eight fields on one line as hvlic's plain form
// prints them. Run it from the project folder, against the build tree (after
// cmake --workflow --preset default; the program finds the library there):
//
//	$ CGO_CFLAGS="$(PKG_CONFIG_PATH=build/default pkg-config --cflags hvlic)" CGO_LDFLAGS="$(PKG_CONFIG_PATH=build/default pkg-config --libs hvlic)" go build -o hvlic_show examples/go/hvlic_show.go   # in the project folder
//	$ ./hvlic_show examples/license.txt   # in the project folder
//
// or against the installed packages (libhvlic-dev, golang-go):
//
//	$ go build -o hvlic_show examples/go/hvlic_show.go   # in the project folder
//	$ ./hvlic_show examples/license.txt   # in the project folder
package main

// #cgo LDFLAGS: -lhvlic
// #include <stdlib.h>
// #include <hvlic.h>
import "C"

import (
	"bytes"
	"fmt"
	"os"
	"unsafe"
)

// cString is a NUL-terminated field's text.
func cString(field []C.char) []byte {
	b := C.GoBytes(unsafe.Pointer(&field[0]), C.int(len(field)))
	if i := bytes.IndexByte(b, 0); i >= 0 {
		b = b[:i]
	}
	return b
}

func main() {
	if len(os.Args) != 2 {
		fmt.Fprintf(os.Stderr, "usage: %s LICENSE-FILE\n", os.Args[0])
		os.Exit(2)
	}
	text, err := os.ReadFile(os.Args[1])
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(2)
	}
	text = bytes.TrimRight(text, "\r\n")

	var record C.hvlic_record
	var position C.size_t
	var first *C.char
	if len(text) > 0 {
		first = (*C.char)(C.CBytes(text))
		defer C.free(unsafe.Pointer(first))
	}
	verdict := C.hvlic_decode(first, C.size_t(len(text)), &record, &position)
	if verdict != C.HVLIC_OK {
		fmt.Fprintf(os.Stderr, "%s: %s (column %d)\n", os.Args[1],
			C.GoString(C.hvlic_verdict_text(verdict)), position+1)
		os.Exit(1)
	}

	var form [C.HVLIC_FORM_MAX]C.char
	length := C.hvlic_format(&record, C.HVLIC_FORM_JSON, &form[0], C.size_t(len(form)))
	os.Stdout.Write(C.GoBytes(unsafe.Pointer(&form[0]), C.int(length)))

	var f C.hvlic_fields
	C.hvlic_read_fields(&record, &f)
	line := fmt.Sprintf("%d %d %s %d %d %d %d %s\n", uint8(f.category), uint8(f._type),
		cString(f.sn[:]), int32(f.resource_unit), int32(f.available_unit),
		uint64(f.start_time), uint64(f.end_time), cString(f.package_key[:]))
	os.Stdout.WriteString(line)
}
