// A parsed PO file written back whole, for the tests and fuzz targets that compare a file with
// its own parse; the programs write their files an entry at a time (append_po_entry).
#ifndef VLDSTRC_TESTS_SUPPORT_PO_WRITER_H_
#define VLDSTRC_TESTS_SUPPORT_PO_WRITER_H_

#include <string>

#include "po_file.h"

// The whole file: header, messages with their comments and blank lines between them, and the
// obsolete lines at the end; LF line ends.
std::string write_po(const PoFile& file);

#endif  // VLDSTRC_TESTS_SUPPORT_PO_WRITER_H_
