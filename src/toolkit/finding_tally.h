// The findings of a report gathered for a view at a glance: their counts by check, where they
// fall among the strings, and a few of each check kept whole with what they are about. The
// statistics of the text report and the HTML page both read from it. It holds a bounded amount
// of memory, whatever the number of findings.
#ifndef VLDSTRC_FINDING_TALLY_H_
#define VLDSTRC_FINDING_TALLY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_view.h"
#include "report.h"

// What a finding is about beyond its place: the pair of strings it was found in (compare), or
// the line of the source (check); and how many strings it covers from its own (a run of the
// translation that fits the reference only shifted covers the whole run).
struct FindingSubject {
  bool is_pair = false;
  ByteView reference;  // the pair, both decoded
  ByteView translation;
  bool is_line = false;
  ByteView line;             // the line as written, its line end included
  uint32_t line_column = 1;  // the editor column of the line's first byte
  uint64_t span = 1;
};

// A finding kept whole, for the page: its place, its message without the pair that the page
// shows beside it, and copies of what it is about (as FindingSubject says, in bytes of its own:
// a view would not survive the finding's move as its list grows).
struct KeptFinding {
  uint64_t string_number;
  uint32_t line;
  uint32_t column;
  std::string message;
  bool is_pair;
  bool is_line;
  uint32_t line_column;
  std::string reference;
  std::string translation;
  std::string source_line;
};

// The bytes of `text`, one of a kept finding's copies.
inline ByteView kept_bytes(const std::string& text) {
  return ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The findings of one check at one severity.
struct CheckTally {
  std::string check;
  Severity severity;
  uint64_t count = 0;
  std::vector<KeptFinding> kept;       // the first kKeptPerCheck
  std::vector<uint64_t> more_strings;  // the strings of the next kListedPerCheck, kNoString too
};

// How many findings of a check are kept whole, and how many more are listed by string.
constexpr size_t kKeptPerCheck = 100;
constexpr size_t kListedPerCheck = 2000;

// The number of findings of each string, in bins of `width` strings that grow tenfold when a
// string lies beyond the last bin: a bounded memory for any number of strings.
struct StringHistogram {
  uint64_t width = 1;
  std::vector<uint32_t> errors;  // per bin, the errors
  std::vector<uint32_t> others;  // per bin, the warnings and notes
  uint64_t highest = 0;          // the highest string number counted, plus one
};

constexpr size_t kHistogramBins = 10000;

// A run of strings a finding covers whole.
struct StringBand {
  uint64_t begin;
  uint64_t count;
};

constexpr size_t kKeptBands = 200;

// Everything a glance needs.
struct FindingTally {
  std::vector<CheckTally> checks;  // in the order of their first findings
  StringHistogram histogram;
  std::vector<StringBand> bands;  // the first kKeptBands
  uint64_t total = 0;
  uint64_t about_no_string = 0;
};

// Counts `finding` and keeps what the page shows of it.
void tally_finding(FindingTally* tally, const ReportFinding& finding,
                   const FindingSubject& subject);

// The checks of `tally` errors first, then warnings, then notes; the most findings first among
// those, then by name.
std::vector<const CheckTally*> checks_by_weight(const FindingTally& tally);

// A run of strings and the findings in it.
struct StringBlock {
  uint64_t begin;
  uint64_t size;
  uint64_t errors;
  uint64_t others;
};

// The strings 0 to `string_count` - 1 (or to the highest string found, if that lies beyond) in
// blocks of one width of the series 1, 2, 5, 10, 20, 50, ..., the smallest that makes at most
// `max_blocks` blocks, each with its findings; the last block may be shorter.
std::vector<StringBlock> string_blocks(const StringHistogram& histogram, uint64_t string_count,
                                       size_t max_blocks);

// Where the findings cluster: runs of neighbouring blocks that each hold more than twice the
// average and at least a quarter as many findings as the densest block, the densest run
// (findings per string) first, at most `max_clusters`; none when the findings spread evenly.
std::vector<StringBlock> finding_clusters(const std::vector<StringBlock>& blocks,
                                          size_t max_clusters);

// The statistics that follow a text report's summary: the count of each check, errors first,
// and where the findings cluster among the `string_count` strings. Lines with their line ends.
std::string format_statistics(const FindingTally& tally, uint64_t string_count);

#endif  // VLDSTRC_FINDING_TALLY_H_
