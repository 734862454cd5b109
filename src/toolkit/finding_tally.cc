/*
 * Counts findings as they come and turns the counts into a ranking of checks, blocks of strings
 * and a text summary. tally_finding updates the group of the check and severity, the totals, and a
 * histogram over string numbers whose bins widen as higher numbers appear. Details are kept only
 * up to fixed limits, while the counts go on. From the tally, string_blocks regroups the bins into
 * blocks, finding_clusters picks the dense ones, and format_statistics prints them below the
 * checks in checks_by_weight's order.
 */
#include "finding_tally.h"

#include <algorithm>

#include "escape_encoder.h"
#include "text_format.h"

namespace {

// The group of `finding` in `tally`, made when it is the first of its check and severity.
CheckTally* group_of(FindingTally* tally, const ReportFinding& finding) {
  // The same check at two severities makes two groups. The search runs over groups, not findings,
  // so it stays short.
  for (CheckTally& group : tally->checks) {
    if (group.severity == finding.severity && group.check == finding.check) return &group;
  }
  tally->checks.push_back(CheckTally{finding.check, finding.severity, 0, {}, {}});
  // This points into `checks`, where a later push_back may move the groups, so tally_finding
  // fetches it anew for each finding.
  return &tally->checks.back();
}

// Counts one finding of `string` in the histogram, widening its bins when the string lies
// beyond them.
void count_string(StringHistogram* histogram, uint64_t string, bool error) {
  // The bins are made at the first counted string; string_blocks takes empty `errors` to mean that
  // there is nothing to add up.
  if (histogram->errors.empty()) {
    histogram->errors.assign(kHistogramBins, 0);
    histogram->others.assign(kHistogramBins, 0);
  }
  // Ten old bins become one, until the string has a bin: bins 20 to 29 add up in bin 2, and the
  // bins left over at the top become 0. Going upwards in place works because a bin reads from ten
  // times its own index on, which no earlier step has overwritten.
  while (string / histogram->width >= kHistogramBins) {
    for (size_t bin = 0; bin < kHistogramBins; ++bin) {
      uint32_t errors = 0;
      uint32_t others = 0;
      for (size_t part = bin * 10; part < bin * 10 + 10 && part < kHistogramBins; ++part) {
        errors += histogram->errors[part];
        others += histogram->others[part];
      }
      histogram->errors[bin] = errors;
      histogram->others[bin] = others;
    }
    histogram->width *= 10;
  }
  uint32_t& bin = (error ? histogram->errors : histogram->others)[string / histogram->width];
  // The increment stops at UINT32_MAX, where one more would wrap to 0.
  if (bin < UINT32_MAX) ++bin;
  // One past the highest string number, so that string_blocks can compare it with a count.
  histogram->highest = std::max(histogram->highest, string + 1);
}

// The message of a compare finding without the pair behind it, which the page shows beside it:
// `message` ends in ': "TRANSLATION" (reference "REFERENCE")' then. Any other message stays.
std::string message_without_pair(const std::string& message, const FindingSubject& subject) {
  if (!subject.is_pair) return message;
  // Rebuilt with encode_escapes, the tail must match the end of the message byte for byte:
  // 'differs: "Ja" (reference "Yes")' becomes 'differs'.
  const std::string tail =
      ": \"" + encode_escapes(subject.translation.data(), subject.translation.size()) +
      "\" (reference \"" + encode_escapes(subject.reference.data(), subject.reference.size()) +
      "\")";
  // The size test comes first, as the subtraction would wrap for a message shorter than the tail.
  if (message.size() < tail.size() ||
      message.compare(message.size() - tail.size(), tail.size(), tail) != 0) {
    return message;
  }
  return message.substr(0, message.size() - tail.size());
}

// The rank of a severity in a glance: errors first.
int severity_rank(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return 0;
    case Severity::kWarning:
      return 1;
    case Severity::kNote:
      return 2;
  }
  return 3;
}

const char* severity_word(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kNote:
      return "note";
  }
  return "error";
}

// "string 5" or "strings 5 to 7".
std::string strings_text(uint64_t begin, uint64_t size) {
  // Needs a size of at least 1, which the blocks of string_blocks have; 0 would name an end before
  // the start.
  if (size == 1) return "string " + std::to_string(begin);
  return "strings " + std::to_string(begin) + " to " + std::to_string(begin + size - 1);
}

}  // namespace

void tally_finding(FindingTally* tally, const ReportFinding& finding,
                   const FindingSubject& subject) {
  CheckTally* group = group_of(tally, finding);
  ++group->count;
  ++tally->total;
  if (finding.string_number == kNoString) {
    ++tally->about_no_string;
  } else {
    count_string(&tally->histogram, finding.string_number, finding.severity == Severity::kError);
    // The histogram counts a finding over several strings once, at its string_number; the band
    // keeps the whole span.
    if (subject.span > 1 && tally->bands.size() < kKeptBands) {
      tally->bands.push_back(StringBand{finding.string_number, subject.span});
    }
  }
  if (group->kept.size() < kKeptPerCheck) {
    // The first findings of a group are kept in full, with their own copies of the subject's
    // bytes. Later ones leave only their string number, and past kListedPerCheck only the count
    // grows.
    group->kept.push_back(KeptFinding{
        finding.string_number, finding.line, finding.column,
        message_without_pair(finding.message, subject), subject.is_pair, subject.is_line,
        subject.line_column, std::string(subject.reference.begin(), subject.reference.end()),
        std::string(subject.translation.begin(), subject.translation.end()),
        std::string(subject.line.begin(), subject.line.end())});
  } else if (group->more_strings.size() < kListedPerCheck) {
    group->more_strings.push_back(finding.string_number);
  }
}

// The pointers lead into `tally`, which must outlive the result and stay unchanged meanwhile.
// Severity outweighs count: one error comes before a hundred warnings. Equal counts go by check
// name.
std::vector<const CheckTally*> checks_by_weight(const FindingTally& tally) {
  std::vector<const CheckTally*> order;
  for (const CheckTally& group : tally.checks) order.push_back(&group);
  std::stable_sort(order.begin(), order.end(), [](const CheckTally* a, const CheckTally* b) {
    if (severity_rank(a->severity) != severity_rank(b->severity)) {
      return severity_rank(a->severity) < severity_rank(b->severity);
    }
    if (a->count != b->count) return a->count > b->count;
    return a->check < b->check;
  });
  return order;
}

std::vector<StringBlock> string_blocks(const StringHistogram& histogram, uint64_t string_count,
                                       size_t max_blocks) {
  // Findings may lie beyond `string_count`; the larger of the two gives them a block as well.
  const uint64_t strings = std::max(string_count, histogram.highest);
  std::vector<StringBlock> blocks;
  if (strings == 0 || max_blocks == 0) return blocks;
  // The widths 1, 2, 5, 10, ... times the histogram's, so that a block is whole bins.
  uint64_t width = histogram.width;
  static const uint64_t kSteps[] = {2, 5, 10};
  // Widens until the blocks, rounded up, fit in `max_blocks`. For 1234 strings, bins of 1 and at
  // most 50 blocks, it tries 1, 2, 5, 10, 20 (62 blocks) and stops at 50 (25 blocks).
  for (uint64_t scale = 1, step = 0; (strings + width - 1) / width > max_blocks;) {
    width = histogram.width * scale * kSteps[step];
    if (++step == 3) {
      step = 0;
      scale *= 10;
    }
  }
  for (uint64_t begin = 0; begin < strings; begin += width) {
    // The last block is cut to the strings that remain: 34 in that example, from 1200 on.
    StringBlock block{begin, std::min(width, strings - begin), 0, 0};
    if (!histogram.errors.empty()) {
      const uint64_t first = begin / histogram.width;
      // Blocks beyond the histogram's last bin add nothing and stay at 0.
      const uint64_t last = std::min<uint64_t>((begin + width) / histogram.width, kHistogramBins);
      for (uint64_t bin = first; bin < last; ++bin) {
        block.errors += histogram.errors[bin];
        block.others += histogram.others[bin];
      }
    }
    blocks.push_back(block);
  }
  return blocks;
}

std::vector<StringBlock> finding_clusters(const std::vector<StringBlock>& blocks,
                                          size_t max_clusters) {
  uint64_t densest = 0;
  uint64_t total = 0;
  for (const StringBlock& block : blocks) {
    densest = std::max(densest, block.errors + block.others);
    total += block.errors + block.others;
  }
  std::vector<StringBlock> clusters;
  // Also returns for an empty `blocks`, whose size is a divisor below.
  if (densest == 0) return clusters;
  // A block stands out when it holds more than twice the average; findings spread evenly
  // have no cluster.
  const uint64_t floor = std::max((densest + 3) / 4, 2 * total / blocks.size() + 1);
  for (size_t i = 0; i < blocks.size(); ++i) {
    // With 10 blocks, 30 findings and 20 in the densest, the floor is max(5, 7) = 7. One or two
    // blocks give no cluster: for two, the floor is the total plus one. Neighbours that reach the
    // floor are merged into one run.
    if (blocks[i].errors + blocks[i].others < floor) continue;
    StringBlock run = blocks[i];
    while (i + 1 < blocks.size() && blocks[i + 1].errors + blocks[i + 1].others >= floor) {
      ++i;
      run.size += blocks[i].size;
      run.errors += blocks[i].errors;
      run.others += blocks[i].others;
    }
    clusters.push_back(run);
  }
  // Denser first: findings per string.
  std::stable_sort(clusters.begin(), clusters.end(),
                   [](const StringBlock& a, const StringBlock& b) {
                     // Merged runs differ in size, so counts alone would favour long ones: 20
                     // findings in 50 strings rank before 30 in 100.
                     const long double da = static_cast<long double>(a.errors + a.others) / a.size;
                     const long double db = static_cast<long double>(b.errors + b.others) / b.size;
                     return da > db;
                   });
  // Cut only after sorting, so the densest runs are the ones that stay.
  if (clusters.size() > max_clusters) clusters.resize(max_clusters);
  return clusters;
}

std::string format_statistics(const FindingTally& tally, uint64_t string_count) {
  std::string text = "findings by check, errors first:\n";
  if (tally.checks.empty()) text += "  none\n";
  for (const CheckTally* group : checks_by_weight(tally)) {
    text += format_text("%8llu  %-7s  %s\n", static_cast<unsigned long long>(group->count),
                        severity_word(group->severity), group->check.c_str());
  }
  const std::vector<StringBlock> blocks = string_blocks(tally.histogram, string_count, 50);
  const std::vector<StringBlock> clusters = finding_clusters(blocks, 5);
  // Past this point some finding has a string number, so `blocks` has a first element and the
  // total is not 0.
  if (tally.total == tally.about_no_string) return text;
  if (clusters.empty()) {
    text += "where they cluster: nowhere, no block of " + counted(blocks[0].size, "string") +
            " holds twice the average\n";
  } else {
    text += "where they cluster, in blocks of " + counted(blocks[0].size, "string") +
            ", the densest first:\n";
  }
  for (const StringBlock& cluster : clusters) {
    // The share is of all findings, those about no one string included, and is rounded down: 7 of
    // 30 gives 23%.
    const uint64_t found = cluster.errors + cluster.others;
    text += format_text(
        "%8llu  %s: %llu%% of the findings, %s\n", static_cast<unsigned long long>(found),
        strings_text(cluster.begin, cluster.size).c_str(),
        static_cast<unsigned long long>(found * 100 / tally.total),
        (cluster.errors == 0 ? std::string("no errors") : counted(cluster.errors, "error"))
            .c_str());
  }
  if (tally.about_no_string > 0) {
    text += format_text("%8llu  about no one string\n",
                        static_cast<unsigned long long>(tally.about_no_string));
  }
  return text;
}
