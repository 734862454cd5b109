// The wording of what the po commands find and say: PO syntax errors, failed conversions, each
// finding of export and import as a report holds it, and their summaries.
#ifndef VLDSTRC_PO_TEXT_H_
#define VLDSTRC_PO_TEXT_H_

#include <string>

#include "po_bridge.h"
#include "report_finding.h"
#include "text_encoding.h"

// Why a file is no PO file the reader accepts, as the sentence behind its place.
std::string describe_po_error(const PoError& error);

// What is wrong at a failed conversion's offset, as a phrase behind the place: "byte 0xD7 is
// not valid UTF-8", "U+2026 '\u2026' has no form in CP850", "there is no conversion between X
// and UTF-8"; `encoding` is the one other than UTF-8.
std::string describe_conversion_fault(const ConversionFault& fault, const std::string& encoding);

// A finding of a po command, for is_po_finding's messages, as a report holds it; a message
// about a file as a whole stands at 1:1.
ReportFinding po_report_finding(const PoMessage& message);

// One line of a po command for standard error, without the program's name and line end: a
// finding's line as format_finding_line writes it, or the text of a program's message.
std::string format_po_message(const PoMessage& message);

#endif  // VLDSTRC_PO_TEXT_H_
