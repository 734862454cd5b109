#include "report_text.h"

#include "finding_text.h"
#include "product.h"
#include "text_format.h"

void append_check_finding(const char* source_name, const CheckFinding& finding, std::string* out) {
  // Put together piece by piece rather than through printf: a source can hold millions of
  // findings.
  out->append(source_name);
  if (finding.line != 0) {
    out->push_back(':');
    out->append(std::to_string(finding.line));
    out->push_back(':');
    out->append(std::to_string(finding.column));
  }
  static const char* const kLabels[] = {": note: ", ": warning: ", ": error: "};
  out->append(kLabels[static_cast<size_t>(check_severity(finding.kind))]);
  append_check_text(finding, out);
  out->push_back('\n');
}

std::string format_check_finding(const char* source_name, const CheckFinding& finding) {
  std::string line;
  append_check_finding(source_name, finding, &line);
  line.pop_back();
  return line;
}

std::string format_check_summary(const char* source_name, const CheckProgress& progress) {
  return format_text("%s: %s, %s, %s, %s", source_name, counted(progress.strings, "string").c_str(),
                     counted(progress.errors, "error").c_str(),
                     counted(progress.warnings, "warning").c_str(),
                     counted(progress.notes, "note").c_str());
}

std::string describe_table_damage(TableDamage damage, const StringTableHeader& header,
                                  uint64_t file_size, uint64_t nul_count) {
  if (damage == TableDamage::kShorterThanHeader) {
    return format_text("truncated: %s, shorter than the 12-byte header",
                       counted(file_size, "byte").c_str());
  }
  const uint64_t area = file_size - kHeaderSize;
  switch (damage) {
    case TableDamage::kNone:
      return "no damage";
    case TableDamage::kShorterThanHeader:
      break;
    case TableDamage::kSizeMismatch:
      return format_text("%sthe header gives %s of strings, the file holds %llu",
                         area < header.data_bytes ? "truncated: " : "",
                         counted(header.data_bytes, "byte").c_str(),
                         static_cast<unsigned long long>(area));
    case TableDamage::kWrongVersion:
      return format_text("version %u.%u in the header, not %u.%u", header.version_major,
                         header.version_minor, kVersionMajor, kVersionMinor);
    case TableDamage::kTooFewStrings:
      return format_text("the header counts %s, fewer than the %u a table holds",
                         counted(header.string_count, "string").c_str(), kExpectedStringCount);
    case TableDamage::kNoFinalNul:
      return area == 0 ? "the string area is empty"
                       : "the last byte is not 0x00: the last string has no end";
    case TableDamage::kTooFewNuls:
      return format_text("the header counts %s, the string area ends only %llu",
                         counted(header.string_count, "string").c_str(),
                         static_cast<unsigned long long>(nul_count));
  }
  return "unknown damage";
}

std::string format_compare_summary(const std::string& translation_name,
                                   const CompareTotals& totals) {
  return translation_name + ": " + counted(totals.compared, "string") + " compared, " +
         counted(totals.errors, "error") + ", " + counted(totals.warnings, "warning") + ", " +
         std::to_string(totals.untranslated) + " untranslated";
}

std::string format_count_finding(const CountFinding& finding) {
  const size_t have = finding.have;
  const size_t want = finding.want;
  const bool added = have > want;
  const size_t shift = added ? have - want : want - have;
  std::string message = counted_or_none(have, "string") + " where the reference has " +
                        counted_or_none(want, "string");
  if (finding.misaligned == SIZE_MAX) {
    const std::string last =
        shift == 1 ? std::string("string has") : std::to_string(shift) + " strings have";
    return message + (added ? ": the last " + last + " no reference"
                            : ": the reference's last " + last + " no translation");
  }
  const std::string here = std::to_string(finding.misaligned);
  const std::string there = std::to_string(finding.misaligned + shift);
  const std::string moved = counted_or_none(shift, "string") + (shift == 1 ? " was" : " were");
  return message + (added ? "; from here on the reference's string " + here +
                                " lines up with the translation's string " + there + ": " + moved +
                                " added at or before this one"
                          : "; from here on the translation's string " + here +
                                " lines up with the reference's string " + there + ": " + moved +
                                " lost at or before this one");
}
