// The one table of checks: every check of check, compare and po import, with the id that
// findings, --only, --skip and --accept spell, the severity of its findings, the commands that
// run it, and what it looks for, in one line and in the paragraph that --help, the SARIF
// rules and the man page's lists are held to. A new check is a row here, its finding's kind
// in the core and its sentence in the toolkit's wording of that domain.
#ifndef VLDSTRC_CHECK_TABLE_H_
#define VLDSTRC_CHECK_TABLE_H_

#include <cstddef>
#include <cstdint>

// How much a finding matters. Notes are information and fail no check; an error is a
// construct that makes the compiled table read back otherwise than the source says (an escape
// that gives 0x00 ends the string there for every reader of the table).
enum class Severity : uint8_t {
  kNote,
  kWarning,
  kError,
};

// The commands that run a check, one bit each.
enum CheckCommand : uint8_t {
  kForCheck = 1,
  kForCompare = 2,
  kForImport = 4,
  kForUpdate = 8,  // po update, which checks the pairs it carries over
};

// One check. An id may have a row for each of several commands where they mean different
// things by it (check's line-length is a split line, import's a translation too long for one).
struct CheckRule {
  const char* id;
  uint8_t commands;         // CheckCommand bits
  Severity severity;        // of its findings; the level a SARIF rule defaults to
  const char* description;  // one line, without a final stop
  const char* help;         // lines for --help, '\n' between them, as it wraps them
};

// Every row, in the order --help lists a command's checks and SARIF its rules.
extern const CheckRule kCheckTable[];
extern const size_t kCheckTableSize;

// The row of `id` for `command` (one CheckCommand), or nullptr.
const CheckRule* find_check_rule(const char* id, uint8_t command);

// The severity of the findings of `id` under `command`; kError for an id it has no row for.
Severity check_rule_severity(const char* id, uint8_t command);

// The ids that stale acceptances and compare --list-identical report under.
extern const char kAcceptCheckName[];
extern const char kIdenticalCheckName[];

#endif  // VLDSTRC_CHECK_TABLE_H_
