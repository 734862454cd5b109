// The wording of check's findings. It stays in the core only while the translation checks and
// the PO import still put check's findings into sentences of their own.
#ifndef VLDSTRC_FINDING_TEXT_H_
#define VLDSTRC_FINDING_TEXT_H_

#include <string>

#include "source_check.h"

// Appends what `finding` found, as check says it behind its place and severity.
void append_check_text(const CheckFinding& finding, std::string* out);

// append_check_text's sentence alone.
std::string check_text(const CheckFinding& finding);

#endif  // VLDSTRC_FINDING_TEXT_H_
