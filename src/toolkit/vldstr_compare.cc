/*
 * Compares a translated source with its reference, string by string, and prints a line for each
 * finding and a summary. run_compare has parse_arguments fill a CompareRequest, then read_source
 * turns each file into a vector of SourceString in which the index is the string's number. The
 * count check looks at both vectors as a whole, and check_pair at each pair of equal number.
 * Findings become report lines in format_finding and go to `out`; usage and read errors go to
 * `err`, before anything is written to `out`. CompareTotals gathers the figures that decide the
 * summary and the exit status.
 */
#include "vldstr_compare.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "escape_encoder.h"
#include "escapes.h"
#include "shell_quote.h"
#include "source_lines.h"
#include "translation_check.h"
#include "vldstr.h"
#include "whole_file.h"

const char kCompareArguments[] = "[OPTIONS] REFERENCE TRANSLATION";

// The two groups of checks have to agree with translation_check_is_error, which picks the word
// "error" or "warning" in each finding and the total it counts towards.
const char kCompareSummary[] =
    "Checks a translation against its reference source: every pair of strings with the same\n"
    "number (from 0), both read with the compiler's own line reader and escape decoder. Each\n"
    "finding is one line\n"
    "  TRANSLATION:LINE:COLUMN: error|warning: string N: CHECK: what was found:\n"
    "  \"translation\" (reference \"reference\")\n"
    "with both texts in the spelling decompile writes, and a summary line ends the report.\n"
    "\n"
    "Options:\n"
    "  --only CHECKS          run only these checks (names separated by commas)\n"
    "  --skip CHECKS          leave these checks out\n"
    "  --accelerator CHAR     the accelerator mark, & unless given\n"
    "  --warnings-are-errors  exit with 1 on warnings too\n"
    "  --                     ends the options\n"
    "\n"
    "Checks that find errors:\n"
    "  count        both sources hold the same number of strings; else the first string from\n"
    "               which they line up only shifted, and the strings both have are checked\n"
    "  printf       the same printf arguments of the same types in the same order, no\n"
    "               malformed conversion (100% fertig reads as '% f'), and no numbered one\n"
    "               (%1$s) unless the reference numbers its own\n"
    "  accelerator  one & where the reference has one (&& is a literal &), none where it has\n"
    "               none\n"
    "  shortcut     a shortcut behind the first tab (\\tAlt+F5) is the reference's, byte for\n"
    "               byte; a second column behind it (a description) keeps its tabs\n"
    "  newlines     as many newlines, and as many at the start and at the end\n"
    "  nul          no escape that gives a 0x00 byte (\\0, \\x00, \\256): the table keeps it,\n"
    "               but its readers end the string there and number the rest one higher\n"
    "Checks that find warnings:\n"
    "  whitespace   spaces at the start or the end added or lost\n"
    "  punctuation  the final . : ? ! or ... changed\n"
    "  spacing      a doubled space added\n"
    "  empty        an empty translation of a string with text\n"
    "  length       more than three times as many characters as the reference\n"
    "  escapes      what 'vldstr check' warns about in the translation's line\n"
    "Strings left identical to the reference are counted as untranslated in the summary.\n"
    "\n"
    "Exit status: 0 no errors, 1 errors (or warnings with --warnings-are-errors), 2 usage or\n"
    "I/O error.";

namespace {

// One string of a source: its text as the line spells it, decoded, and where the line is.
struct SourceString {
  // Kept beside the decoded text because findings give their position as an offset into the
  // spelling: an escape such as \n takes two bytes here and one in `decoded`.
  std::vector<uint8_t> spelling;
  std::vector<uint8_t> decoded;
  // Whether the text stops at a raw 0x00 byte in the line, with the rest of the line left out of
  // `spelling`.
  bool cut_by_nul;
  bool split_before;  // the line is the rest of one the compiler split at its length
  uint32_t line;
  // Column of the first byte of `spelling`; format_finding adds a finding's offset to it.
  uint32_t column;
};

// What the command line asks for.
struct CompareRequest {
  const char* reference;
  const char* translation;
  CompareSettings settings;
  bool warnings_are_errors;
};

// Reports a usage error and points to the command's help; returns the exit status.
int usage_error(FILE* err, const std::string& message) {
  std::fprintf(err, "vldstr: %s\nTry 'vldstr compare --help'.\n", message.c_str());
  return kVldstrUsage;
}

// Parses the options and the two file names; returns kVldstrOk or reports a usage error.
int parse_arguments(const std::vector<const char*>& arguments, FILE* err, CompareRequest* request) {
  std::vector<const char*> files;
  bool options_end = false;
  // Tells an absent --only, which means all checks, from one that was given, whatever set it added
  // up to.
  bool only_given = false;
  CheckSet only = 0;
  CheckSet skip = 0;
  request->warnings_are_errors = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string argument = arguments[i];
    // A lone "-" and an empty argument are shorter than two characters and so count as file names,
    // as does everything behind "--".
    if (options_end || argument.size() < 2 || argument[0] != '-') {
      files.push_back(arguments[i]);
      continue;
    }
    if (argument == "--") {
      options_end = true;
      continue;
    }
    const size_t equals = argument.find('=');
    // Without an equals sign find gives npos, and substr then takes the whole argument. Only the
    // first sign splits: "--accelerator==" gives the name "--accelerator" and the value "=".
    const std::string name = argument.substr(0, equals);
    const bool takes_value = name == "--only" || name == "--skip" || name == "--accelerator";
    if (!takes_value && name != "--warnings-are-errors") {
      return usage_error(err, "unknown option '" + argument + "'");
    }
    if (!takes_value) {
      if (equals != std::string::npos) return usage_error(err, name + " takes no value");
      request->warnings_are_errors = true;
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken as the value even when it starts with a dash, and the increment
      // keeps the loop from reading it again as an option or a file.
      value = arguments[++i];
    } else {
      return usage_error(err, name + " needs a value");
    }
    if (name == "--accelerator") {
      // The size is counted in bytes: an empty value is refused, and so is a character that UTF-8
      // spells in two or more bytes.
      if (value.size() != 1) return usage_error(err, "--accelerator takes one character");
      request->settings.accelerator = static_cast<uint8_t>(value[0]);
      continue;
    }
    const CheckListParse parsed = parse_check_list(value);
    if (!parsed.ok) {
      std::string names;
      // The names come from the enumeration itself, so a check added below kTranslationCheckCount
      // shows up in this message without a change here.
      for (size_t check = 0; check < kTranslationCheckCount; ++check) {
        names += std::string(check == 0 ? "" : ", ") +
                 translation_check_name(static_cast<TranslationCheck>(check));
      }
      return usage_error(err, name + ": " + parsed.error + "; the checks are " + names);
    }
    if (name == "--only") {
      only_given = true;
      // Repeated options add up: "--only printf --only nul" runs both checks.
      only |= parsed.checks;
    } else {
      skip |= parsed.checks;
    }
  }
  if (files.size() < 2) return usage_error(err, "compare needs a REFERENCE and a TRANSLATION");
  if (files.size() > 2) return usage_error(err, "too many files for 'compare'");
  request->reference = files[0];
  request->translation = files[1];
  // --skip wins over --only: "--only printf,nul --skip nul" leaves printf alone. Skipping
  // everything that --only names leaves an empty set, which is accepted.
  request->settings.checks = (only_given ? only : kAllChecks) & ~skip;
  return kVldstrOk;
}

// Reads a source with the compiler's line reader and decodes each string as the compiler does.
bool read_source(const char* name, FILE* err, std::vector<SourceString>* strings) {
  std::vector<uint8_t> file;
  std::string error;
  if (!read_whole_file(name, quote_name(name), &file, &error)) {
    std::fprintf(err, "vldstr: %s\n", error.c_str());
    return false;
  }
  std::vector<SourceLine> lines;
  if (!split_source_lines(file, &lines)) {
    std::fprintf(err, "vldstr: cannot read %s\n", quote_name(name).c_str());
    return false;
  }
  strings->clear();
  bool split = false;
  for (const SourceLine& line : lines) {
    // `split` still describes the line before this one here; it is updated only after the string
    // has taken it. The first line starts with false.
    SourceString string{string_text(line), {}, false, split, line.line_number, line.column};
    split = !line.ends_at_lf;
    // The text was cut if it is shorter than the line and the byte right behind it is 0x00: for
    // the bytes a, b, 0x00, c the spelling has size 2 and bytes[2] is 0. The size comparison comes
    // first, as it keeps the index within the line.
    string.cut_by_nul =
        string.spelling.size() < line.bytes.size() && line.bytes[string.spelling.size()] == 0;
    // The decoder overwrites the buffer it is given and gets the text with a 0x00 at its end, so
    // it works on a copy and `spelling` stays as the source has it.
    std::vector<uint8_t> buffer(string.spelling);
    buffer.push_back(0);
    const int32_t length = decode_escapes(buffer.data());
    // The returned length sets the end, not the first 0x00, so a zero byte that an escape produced
    // stays in the decoded text.
    string.decoded.assign(buffer.begin(), buffer.begin() + length);
    strings->push_back(std::move(string));
  }
  return true;
}

// Writes one output line, which may hold any byte.
void print_line(FILE* out, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
}

// The finding as its output line.
std::string format_finding(const char* name, uint32_t number, const SourceString& translation,
                           const std::vector<uint8_t>& reference, TranslationCheck check,
                           size_t spelling_offset, const std::string& message) {
  // A string at column 1 with a finding at offset 4 is reported at column 5; a finding about the
  // whole string points to the string's first byte.
  const uint32_t column =
      translation.column +
      (spelling_offset == kWholeString ? 0u : static_cast<uint32_t>(spelling_offset));
  return std::string(name) + ":" + std::to_string(translation.line) + ":" + std::to_string(column) +
         ": " + (translation_check_is_error(check) ? "error" : "warning") + ": string " +
         std::to_string(number) + ": " + translation_check_name(check) + ": " + message + ": \"" +
         encode_escapes(translation.decoded.data(), translation.decoded.size()) +
         "\" (reference \"" + encode_escapes(reference.data(), reference.size()) + "\")";
}

}  // namespace

// Returns kVldstrUsage when the arguments are wrong or a source cannot be read, else
// kVldstrFindings or kVldstrOk by the totals. `out` is neither flushed nor closed here.
int run_compare(const std::vector<const char*>& arguments, FILE* out, FILE* err) {
  CompareRequest request{nullptr, nullptr, CompareSettings{}, false};
  const int parsed = parse_arguments(arguments, err, &request);
  if (parsed != kVldstrOk) return parsed;
  std::vector<SourceString> reference;
  std::vector<SourceString> translation;
  // The translation is not read when the reference fails, so only one of two unreadable files is
  // reported.
  if (!read_source(request.reference, err, &reference) ||
      !read_source(request.translation, err, &translation)) {
    return kVldstrUsage;
  }
  const std::string quoted = quote_name(request.translation);
  const char* name = quoted.c_str();
  const CompareSettings& settings = request.settings;
  // Sources of 5 and 7 strings give 5 compared pairs; the two strings without a partner matter to
  // the count check alone.
  CompareTotals totals{static_cast<uint32_t>(std::min(reference.size(), translation.size())), 0, 0,
                       0};
  if ((settings.checks & check_bit(TranslationCheck::kCount)) != 0) {
    // check_count takes plain lists of decoded texts, so these are copied out of both sources, and
    // only when the check is selected.
    std::vector<std::vector<uint8_t>> reference_texts;
    std::vector<std::vector<uint8_t>> translation_texts;
    for (const SourceString& string : reference) reference_texts.push_back(string.decoded);
    for (const SourceString& string : translation) translation_texts.push_back(string.decoded);
    const CountFinding count =
        check_count(reference_texts, translation_texts, settings.accelerator);
    if (count.differs) {
      // A differing count is one error, however many strings are lacking or too many.
      ++totals.errors;
      // SIZE_MAX means that no string was found at which the sources go out of step, so the line
      // names the file without a position or a string number.
      if (count.misaligned == SIZE_MAX) {
        print_line(out, std::string(name) + ": error: count: " + count.message);
      } else {
        // The number indexes both vectors, so it has to be a string that reference and translation
        // both have.
        const auto number = static_cast<uint32_t>(count.misaligned);
        print_line(out, format_finding(name, number, translation[number], reference[number].decoded,
                                       TranslationCheck::kCount, kWholeString, count.message));
      }
    }
  }
  // Stops once a write to `out` has failed, as no further finding could be printed; a long
  // comparison then ends early.
  for (uint32_t number = 0; number < totals.compared && std::ferror(out) == 0; ++number) {
    const SourceString& string = translation[number];
    const std::vector<uint8_t>& reference_text = reference[number].decoded;
    const StringPair pair{number,          reference_text,    string.decoded,
                          string.spelling, string.cut_by_nul, string.split_before};
    for (const TranslationFinding& finding : check_pair(pair, settings)) {
      // The conditional picks which of the two counters is raised, by the same function that
      // chooses the word in the printed line.
      ++(translation_check_is_error(finding.check) ? totals.errors : totals.warnings);
      print_line(out, format_finding(name, number, string, reference_text, finding.check,
                                     finding.spelling_offset, finding.message));
    }
    // Counted whichever checks are selected, and it affects the summary only, not the exit status.
    if (is_untranslated(reference_text, string.decoded)) ++totals.untranslated;
  }
  print_line(out, format_compare_summary(name, totals));
  // Whether the report reached the output is for the caller, who closes the output, to say.
  const bool failed = totals.errors > 0 || (request.warnings_are_errors && totals.warnings > 0);
  // With no errors and 3 warnings this is kVldstrOk, or kVldstrFindings under
  // --warnings-are-errors.
  return failed ? kVldstrFindings : kVldstrOk;
}
