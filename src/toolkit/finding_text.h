// The wording of check's findings, for check's lines and for the translation findings that
// restate them.
#ifndef VLDSTRC_FINDING_TEXT_H_
#define VLDSTRC_FINDING_TEXT_H_

#include <string>

#include "source_check.h"

// Appends what `finding` found, as check says it behind its place and severity.
void append_check_text(const CheckFinding& finding, std::string* out);

// append_check_text's sentence alone.
std::string check_text(const CheckFinding& finding);

#endif  // VLDSTRC_FINDING_TEXT_H_
