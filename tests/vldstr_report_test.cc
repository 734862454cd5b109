// The reports of check, compare and po import as the tools that read them see them: SARIF logs
// read back and held to the SARIF 2.1.0 schema's required fields, JSON Lines read back, text
// lines read by vim's default errorformat; and the options that every report takes: standard
// input as -, -q and --accept.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check_table.h"
#include "json_reader.h"
#include "report.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

// The lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

// Whether `value` is a JSON integer of at least `least`.
bool is_integer_from(const JsonValue* value, long least) {
  if (value == nullptr || value->kind != JsonValue::kNumber) return false;
  if (value->text.find_first_of(".eE") != std::string::npos) return false;
  return std::stol(value->text) >= least;
}

// Whether `value` is a JSON string.
bool is_string(const JsonValue* value) {
  return value != nullptr && value->kind == JsonValue::kString;
}

// Holds `text` to what the SARIF 2.1.0 schema requires of a log, and to what vldstr promises
// beside: one run, the tool's name and version, rules with an id and a short description, and
// results with a rule among them, a level, a message and a place. Returns the results.
std::vector<JsonValue> expect_sarif_log(const std::string& text) {
  JsonValue log;
  std::string error;
  EXPECT_TRUE(read_json(text, &log, &error)) << error << "\n" << text;
  const JsonValue* version = log.member("version");
  EXPECT_TRUE(is_string(version) && version->text == "2.1.0");
  EXPECT_TRUE(is_string(log.member("$schema")));
  const JsonValue* runs = log.member("runs");
  if (runs == nullptr || runs->kind != JsonValue::kArray || runs->items.size() != 1) {
    ADD_FAILURE() << "not one run";
    return {};
  }
  const JsonValue& run = runs->items[0];
  const JsonValue* tool = run.member("tool");
  const JsonValue* driver = tool == nullptr ? nullptr : tool->member("driver");
  if (driver == nullptr) {
    ADD_FAILURE() << "no tool.driver";
    return {};
  }
  EXPECT_TRUE(is_string(driver->member("name")) && driver->member("name")->text == "vldstr");
  EXPECT_TRUE(is_string(driver->member("version")));
  const JsonValue* rules = driver->member("rules");
  EXPECT_TRUE(rules != nullptr && rules->kind == JsonValue::kArray && !rules->items.empty());
  std::vector<std::string> ids;
  for (const JsonValue& rule : rules == nullptr ? std::vector<JsonValue>() : rules->items) {
    EXPECT_TRUE(is_string(rule.member("id")));
    for (const char* text : {"shortDescription", "fullDescription", "help"}) {
      const JsonValue* description = rule.member(text);
      EXPECT_TRUE(description != nullptr && is_string(description->member("text"))) << text;
    }
    const JsonValue* configuration = rule.member("defaultConfiguration");
    EXPECT_TRUE(configuration != nullptr && is_string(configuration->member("level")));
    if (is_string(rule.member("id"))) ids.push_back(rule.member("id")->text);
  }
  const JsonValue* invocations = run.member("invocations");
  EXPECT_TRUE(invocations != nullptr && invocations->kind == JsonValue::kArray &&
              invocations->items.size() == 1 &&
              invocations->items[0].member("executionSuccessful") != nullptr &&
              invocations->items[0].member("executionSuccessful")->kind == JsonValue::kBool);
  // Columns are counted in characters, and every relative URI has a base that says where.
  EXPECT_TRUE(is_string(run.member("columnKind")) &&
              run.member("columnKind")->text == "unicodeCodePoints");
  const JsonValue* bases = run.member("originalUriBaseIds");
  const JsonValue* root = bases == nullptr ? nullptr : bases->member("SRCROOT");
  EXPECT_TRUE(root != nullptr && is_string(root->member("uri")) &&
              root->member("uri")->text.compare(0, 7, "file://") == 0 &&
              root->member("uri")->text.back() == '/');
  const JsonValue* results = run.member("results");
  if (results == nullptr || results->kind != JsonValue::kArray) {
    ADD_FAILURE() << "no results";
    return {};
  }
  const std::set<std::string> levels = {"none", "note", "warning", "error"};
  for (const JsonValue& result : results->items) {
    const JsonValue* message = result.member("message");
    EXPECT_TRUE(message != nullptr && is_string(message->member("text")));
    const JsonValue* rule_id = result.member("ruleId");
    EXPECT_TRUE(is_string(rule_id));
    const JsonValue* rule_index = result.member("ruleIndex");
    EXPECT_TRUE(is_integer_from(rule_index, 0));
    if (is_string(rule_id) && is_integer_from(rule_index, 0)) {
      const size_t index = std::stoul(rule_index->text);
      EXPECT_TRUE(index < ids.size() && ids[index] == rule_id->text) << rule_id->text;
    }
    const JsonValue* level = result.member("level");
    EXPECT_TRUE(is_string(level) && levels.count(level->text) == 1);
    const JsonValue* locations = result.member("locations");
    if (locations == nullptr || locations->kind != JsonValue::kArray ||
        locations->items.size() != 1) {
      ADD_FAILURE() << "not one location";
      continue;
    }
    const JsonValue* physical = locations->items[0].member("physicalLocation");
    if (physical == nullptr) {
      ADD_FAILURE() << "no physicalLocation";
      continue;
    }
    const JsonValue* artifact = physical->member("artifactLocation");
    EXPECT_TRUE(artifact != nullptr && is_string(artifact->member("uri")));
    if (artifact != nullptr && is_string(artifact->member("uri"))) {
      const bool absolute = artifact->member("uri")->text.compare(0, 7, "file://") == 0;
      const JsonValue* base = artifact->member("uriBaseId");
      EXPECT_EQ(absolute, base == nullptr) << artifact->member("uri")->text;
      EXPECT_TRUE(base == nullptr || (is_string(base) && base->text == "SRCROOT"));
    }
    const JsonValue* fingerprints = result.member("partialFingerprints");
    EXPECT_TRUE(fingerprints != nullptr && is_string(fingerprints->member("vldstr/v1")));
    const JsonValue* region = physical->member("region");
    if (region == nullptr) {
      ADD_FAILURE() << "no region";
      continue;
    }
    EXPECT_TRUE(is_integer_from(region->member("startLine"), 1));
    EXPECT_TRUE(is_integer_from(region->member("startColumn"), 1));
  }
  return results->items;
}

class VldstrReport : public testing::Test {
 protected:
  void SetUp() override {
    write("REF.STR", "&Open %s\nSave\nBlack && White\nQuit\n");
    write("TR.STR", "Offen %d\nSpeichern.\nSchwarz && Wei\xDF\nBeenden\n");
  }

  void write(const std::string& name, const std::string& bytes) {
    write_file(scratch_.path(name), bytes);
  }

  RunResult run(const std::vector<std::string>& args, const std::string& stdin_name = "") {
    RunOptions options;
    options.program = VLDSTR_PROGRAM;
    options.args = args;
    if (!stdin_name.empty()) options.stdin_path = scratch_.path(stdin_name);
    return run_program(scratch_.dir(), options);
  }

  // A PO file that translates REF.STR's strings with faults the checks find.
  void write_po() {
    write("de.po",
          "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
          "msgid \"&Open %s\"\nmsgstr \"Offen %d\"\n\n"
          "msgid \"Save\"\nmsgstr \"&Speichern \"\n\n"
          "msgid \"Gone\"\nmsgstr \"\"\n");
  }

  ScratchDir scratch_;
};

// The SARIF log of each command holds the schema's required fields and as many results as the
// text has finding lines, each with the text line's place, level and check.
TEST_F(VldstrReport, SarifLogsHoldTheSchemasRequiredFields) {
  write_po();
  const struct {
    std::vector<std::string> arguments;
    bool on_stderr;  // po import writes its source to standard output
  } kCases[] = {
      {{"check", "TR.STR"}, false},
      {{"compare", "REF.STR", "TR.STR"}, false},
      {{"po", "import", "REF.STR", "de.po"}, true},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> sarif_arguments = c.arguments;
    sarif_arguments.insert(sarif_arguments.begin() + (c.on_stderr ? 2 : 1), "--format=sarif");
    const RunResult text = run(c.arguments);
    const RunResult sarif = run(sarif_arguments);
    EXPECT_EQ(sarif.exit_status, text.exit_status) << c.arguments[0];
    // The log is read back from a file, as a service that annotates a review reads it.
    write("report.sarif", c.on_stderr ? sarif.err : sarif.out);
    const std::vector<JsonValue> results =
        expect_sarif_log(read_file(scratch_.path("report.sarif")));
    std::vector<std::string> finding_lines;
    for (const std::string& line : lines_of(c.on_stderr ? text.err : text.out)) {
      if (line.find(": error: ") != std::string::npos ||
          line.find(": warning: ") != std::string::npos ||
          line.find(": note: ") != std::string::npos) {
        finding_lines.push_back(line);
      }
    }
    ASSERT_EQ(results.size(), finding_lines.size()) << c.arguments[0];
    ASSERT_FALSE(results.empty()) << c.arguments[0];
    for (size_t i = 0; i < results.size(); ++i) {
      const JsonValue& physical =
          *results[i].member("locations")->items[0].member("physicalLocation");
      const JsonValue& region = *physical.member("region");
      const std::string place =
          physical.member("artifactLocation")->member("uri")->text + ":" +
          region.member("startLine")->text + ":" + region.member("startColumn")->text + ": " +
          results[i].member("level")->text + ": " + results[i].member("ruleId")->text + ": ";
      EXPECT_EQ(finding_lines[i].substr(0, place.size()), place);
      EXPECT_NE(finding_lines[i].find(results[i].member("message")->member("text")->text),
                std::string::npos)
          << finding_lines[i];
    }
  }
  // A run that stops at a read error says so in a log that still holds the fields.
  const RunResult unread = run({"check", "--format=sarif", "."});
  EXPECT_EQ(unread.exit_status, 2);
  EXPECT_NE(unread.out.find("\"executionSuccessful\":false"), std::string::npos);
  expect_sarif_log(unread.out);
  // A run without findings is a log with no results.
  const RunResult clean = run({"compare", "--format", "sarif", "REF.STR", "REF.STR"});
  EXPECT_EQ(clean.exit_status, 0);
  EXPECT_TRUE(expect_sarif_log(clean.out).empty());
}

// JSON Lines: one object a finding, each read back on its own, valid UTF-8 whatever bytes the
// file's name and strings hold. A name on Windows is characters, never bytes that are no UTF-8:
// there it is U+00FF, which the report keeps.
TEST_F(VldstrReport, JsonLinesAreOneValidObjectAFinding) {
#ifdef _WIN32
  const std::string name = "\xC3\xBF.STR";
  const std::string name_in_json = name;
#else
  const std::string name = "\xFF.STR";
  const std::string name_in_json = "\xEF\xBF\xBD.STR";
#endif
  write(name, "Offen %d\n\x01\xE9\nSchwarz && Wei\xDF\nBeenden\n");
  const RunResult json = run({"compare", "--format=json", "REF.STR", name});
  EXPECT_EQ(json.exit_status, 1);
  EXPECT_EQ(json.err, "");
  const std::vector<std::string> lines = lines_of(json.out);
  ASSERT_GE(lines.size(), 2u);
  for (const std::string& line : lines) {
    JsonValue finding;
    std::string error;
    ASSERT_TRUE(read_json(line, &finding, &error)) << error << "\n" << line;
    EXPECT_EQ(finding.member("file")->text, name_in_json);
    EXPECT_TRUE(is_integer_from(finding.member("line"), 1));
    EXPECT_TRUE(is_integer_from(finding.member("column"), 1));
    EXPECT_TRUE(is_string(finding.member("severity")));
    EXPECT_TRUE(is_string(finding.member("check")));
    EXPECT_TRUE(is_string(finding.member("message")));
    const JsonValue* string = finding.member("string");
    EXPECT_TRUE(string != nullptr &&
                (string->kind == JsonValue::kNull || is_integer_from(string, 0)));
  }
  JsonValue first;
  std::string error;
  ASSERT_TRUE(read_json(lines[0], &first, &error));
  EXPECT_EQ(first.member("check")->text, "printf");
  EXPECT_EQ(first.member("string")->text, "0");
  EXPECT_EQ(first.member("line")->text, "1");
  EXPECT_EQ(first.member("column")->text, "7");
  // The count finding, about no string in particular, stands at a line of the translation.
  const RunResult count = run({"check", "--format", "json", "REF.STR"});
  JsonValue finding;
  ASSERT_TRUE(read_json(lines_of(count.out).back(), &finding, &error)) << count.out;
  EXPECT_EQ(finding.member("check")->text, "string-count");
  EXPECT_EQ(finding.member("string")->kind, JsonValue::kNull);
  EXPECT_EQ(finding.member("line")->text, "4");
}

// Every finding line of every command is one that vim's default errorformat reads as an error
// with its file, line and column, and every other line is none.
TEST_F(VldstrReport, VimsDefaultErrorformatReadsEveryFindingLine) {
#ifdef _WIN32
  GTEST_SKIP() << "vim is run through a POSIX shell, which Windows lacks";
#endif
  if (std::system("vim --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no vim to read with";
  write_po();
  write("CHECK.STR", "\\q\\x\n\r\n" + std::string("x\\0\n"));
  write("TR.accept", "3 accelerator\n");
  const RunResult check = run({"check", "CHECK.STR"});
  const RunResult compare = run({"compare", "--accept", "TR.accept", "REF.STR", "TR.STR"});
  const RunResult import = run({"po", "import", "REF.STR", "de.po"});
  const std::string report = check.out + compare.out + import.err;
  write("report.txt", report);
  const std::string script =
      "set nocompatible errorformat&\n"
      "cfile report.txt\n"
      "call writefile(map(getqflist(), "
      "'v:val.valid . \" \" . bufname(v:val.bufnr) . \":\" . v:val.lnum . \":\" . v:val.col'), "
      "'quickfix.txt')\n"
      "qa!\n";
  write("read.vim", script);
  const int status = std::system(("cd '" + scratch_.dir() +
                                  "' && vim -es -u NONE -i NONE -N -S read.vim < /dev/null "
                                  "> /dev/null 2>&1")
                                     .c_str());
  ASSERT_EQ(status, 0);
  const std::vector<std::string> entries = lines_of(read_file(scratch_.path("quickfix.txt")));
  const std::vector<std::string> lines = lines_of(report);
  ASSERT_EQ(entries.size(), lines.size());
  size_t findings = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool is_finding = lines[i].find(": error: ") != std::string::npos ||
                            lines[i].find(": warning: ") != std::string::npos ||
                            lines[i].find(": note: ") != std::string::npos;
    if (!is_finding) {
      EXPECT_EQ(entries[i].substr(0, 2), "0 ") << lines[i];
      continue;
    }
    ++findings;
    // The entry's FILE:LINE:COLUMN is the line's own.
    const size_t place_end = lines[i].find(": ");
    EXPECT_EQ(entries[i], "1 " + lines[i].substr(0, place_end)) << lines[i];
  }
  EXPECT_GE(findings, 8u);
}

// A finding about the file as a whole stands at a line that is true of it: the translation's
// first string without a reference, its last string where it lacks the reference's last ones.
TEST_F(VldstrReport, CountFindingsStandAtATrueLine) {
  write("LONG.STR", "&Offen %s\nSpeichern\nSchwarz && Weiss\nBeenden\nNeu\nNoch neuer\n");
  write("SHORT.STR", "&Offen %s\nSpeichern\n");
  const struct {
    const char* translation;
    const char* line;
  } kCases[] = {
      {"LONG.STR",
       "LONG.STR:5:1: error: count: 6 strings where the reference has 4 strings: the "
       "last 2 strings have no reference"},
      {"SHORT.STR",
       "SHORT.STR:2:1: error: count: 2 strings where the reference has 4 strings: the "
       "reference's last 2 strings have no translation"},
  };
  for (const auto& c : kCases) {
    const RunResult run = this->run({"compare", "--only=count", "REF.STR", c.translation});
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.line);
  }
}

// "-" reads standard input, named <stdin> in the report; two standard inputs are a usage error.
TEST_F(VldstrReport, AHyphenReadsStandardInput) {
  write_po();
  const RunResult check = run({"check", "-"}, "TR.STR");
  const RunResult named = run({"check", "TR.STR"});
  EXPECT_EQ(check.exit_status, named.exit_status);
  std::string expected = named.out;
  for (size_t at = 0; (at = expected.find("TR.STR", at)) != std::string::npos; at += 7) {
    expected.replace(at, 6, "<stdin>");
  }
  EXPECT_EQ(check.out, expected);
  const RunResult compare = run({"compare", "REF.STR", "-"}, "TR.STR");
  EXPECT_EQ(compare.exit_status, 1);
  EXPECT_EQ(compare.out.find("<stdin>:1:7: error: printf: string 0: "), 0u) << compare.out;
  const RunResult reference = run({"compare", "-", "TR.STR"}, "REF.STR");
  EXPECT_EQ(reference.out, run({"compare", "REF.STR", "TR.STR"}).out);
  const RunResult import = run({"po", "import", "REF.STR", "-"}, "de.po");
  EXPECT_EQ(import.exit_status, 1);
  EXPECT_NE(import.err.find("\n<stdin>:5:1: error: printf: string 0: "), std::string::npos)
      << import.err;
  const RunResult none =
      run({"po", "import", "--skip=printf", "--only=printf", "REF.STR", "de.po"});
  EXPECT_EQ(none.exit_status, 2);
  EXPECT_EQ(none.err, "vldstr: --only and --skip leave no check to run\nTry 'vldstr po --help'.\n");
  const RunResult twice = run({"po", "import", "-", "-"}, "de.po");
  EXPECT_EQ(twice.exit_status, 2);
  EXPECT_EQ(twice.err,
            "vldstr: only one of the files can be standard input (-)\nTry 'vldstr po --help'.\n");
}

// -q leaves the summary alone, with the counts and exit status of the whole report.
TEST_F(VldstrReport, QuietPrintsOnlyTheSummary) {
  const RunResult compare = run({"compare", "-q", "REF.STR", "TR.STR"});
  EXPECT_EQ(compare.exit_status, 1);
  EXPECT_EQ(compare.out, "TR.STR: 4 strings compared, 2 errors, 1 warning, 0 untranslated\n");
  const RunResult check = run({"check", "-q", "TR.STR"});
  EXPECT_EQ(check.exit_status, 0);  // a warning fails no check unless asked to
  EXPECT_EQ(check.out, "TR.STR: 4 strings, 0 errors, 1 warning, 1 note\n");
  write("de.po", "msgid \"Save\"\nmsgstr \"Speichern\"\n\nmsgid \"Gone\"\nmsgstr \"\"\n");
  const RunResult import = run({"po", "import", "-q", "REF.STR", "de.po"});
  EXPECT_EQ(import.exit_status, 0);
  EXPECT_EQ(import.err,
            "vldstr: de.po: 1 translated, 0 untranslated, 0 fuzzy, 3 missing, 0 empty: all but the "
            "translated keep the text of REF.STR\n");
}

// An accepted finding leaves the report and its counts; one that no longer occurs is a warning
// at its line in the accept file.
TEST_F(VldstrReport, AcceptedFindingsAreLeftOutAndStaleOnesReported) {
  write("TR.accept",
        "# Offen takes a number on purpose\n"
        "0 printf\n"
        "0 accelerator\n"
        "1 punctuation   # the style guide wants the full stop\n");
  const RunResult accepted = run({"compare", "--accept", "TR.accept", "REF.STR", "TR.STR"});
  EXPECT_EQ(accepted.exit_status, 0);
  EXPECT_EQ(accepted.out,
            "TR.STR: 4 strings compared, 0 errors, 0 warnings, 0 untranslated, 3 accepted\n");
  EXPECT_EQ(accepted.err, "");
  // The same file, once the translation is fixed: every acceptance is stale.
  const RunResult stale =
      run({"compare", "--accept=TR.accept", "--warnings-are-errors", "REF.STR", "REF.STR"});
  EXPECT_EQ(stale.exit_status, 1);
  EXPECT_EQ(stale.out,
            "TR.accept:2:1: warning: accept: string 0: the printf finding accepted here no longer "
            "occurs; remove the line\n"
            "TR.accept:3:1: warning: accept: string 0: the accelerator finding accepted here no "
            "longer occurs; remove the line\n"
            "TR.accept:4:1: warning: accept: string 1: the punctuation finding accepted here no "
            "longer occurs; remove the line\n"
            "REF.STR: 4 strings compared, 0 errors, 3 warnings, 4 untranslated\n");
  // check and po import take acceptances of their own checks.
  write("CHECK.accept", "1 backslash\n");
  write("CHECK.STR", "a\nb\\q\n");
  const RunResult check = run({"check", "--accept", "CHECK.accept", "CHECK.STR"});
  EXPECT_EQ(check.out.find("backslash"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find(", 1 accepted\n"), std::string::npos) << check.out;
  write_po();
  write("PO.accept", "0 printf\n0 accelerator\n1 whitespace\n1 accelerator\n");
  const RunResult import = run({"po", "import", "--accept", "PO.accept", "REF.STR", "de.po"});
  EXPECT_EQ(import.exit_status, 0) << import.err;
  EXPECT_NE(import.err.find(", 4 accepted\n"), std::string::npos) << import.err;
  // A line that accepts nothing is a usage error that names it.
  write("BAD.accept", "0 printf\n0 prinft\n");
  const RunResult bad = run({"compare", "--accept", "BAD.accept", "REF.STR", "TR.STR"});
  EXPECT_EQ(bad.exit_status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "vldstr: BAD.accept:2: 'prinft' is no check of this command\n"
            "Try 'vldstr compare --help'.\n");
}

// The results of a SARIF log, each read as its check, its artifact's URI and base, its place
// and its fingerprint.
struct SarifResult {
  std::string check;
  std::string uri;
  std::string base;
  std::string line;
  std::string column;
  std::string fingerprint;
};

std::vector<SarifResult> sarif_results(const std::string& text) {
  std::vector<SarifResult> read;
  for (const JsonValue& result : expect_sarif_log(text)) {
    const JsonValue& physical = *result.member("locations")->items[0].member("physicalLocation");
    const JsonValue& artifact = *physical.member("artifactLocation");
    const JsonValue* base = artifact.member("uriBaseId");
    read.push_back(SarifResult{result.member("ruleId")->text, artifact.member("uri")->text,
                               base == nullptr ? "" : base->text,
                               physical.member("region")->member("startLine")->text,
                               physical.member("region")->member("startColumn")->text,
                               result.member("partialFingerprints")->member("vldstr/v1")->text});
  }
  return read;
}

// The source root's URI in a SARIF log.
std::string sarif_root(const std::string& text) {
  JsonValue log;
  std::string error;
  if (!read_json(text, &log, &error)) return "";
  const JsonValue* bases = log.member("runs")->items[0].member("originalUriBaseIds");
  return bases == nullptr ? "" : bases->member("SRCROOT")->member("uri")->text;
}

// A file's name reaches JSON and SARIF as it was given, never quoted for a shell: a name with a
// line end, with a backslash (a byte of a name on POSIX, a separator on Windows), given
// relative or absolute, inside the source root or outside it.
TEST_F(VldstrReport, SarifAndJsonNameFilesAsGivenAgainstTheSourceRoot) {
  namespace fs = std::filesystem;
  const std::string here = fs::canonical(scratch_.dir()).generic_string();
#ifdef _WIN32
  const std::string odd = "back\\slash.STR";  // a separator there: the file sub\x is that
  fs::create_directory(scratch_.path("back"));
  write("back/slash.STR", "Offen\n");
  const std::string odd_uri = "back/slash.STR";
  const std::string here_uri = "file:///" + here.substr(0, 2) + uri_path_of(here.substr(2));
#else
  const std::string odd = "nl\nback\\slash.STR";
  write(odd, "Offen\n");
  const std::string odd_uri = "nl%0Aback%5Cslash.STR";
  const std::string here_uri = "file://" + uri_path_of(here);
#endif
  write("ONE.STR", "&Open\n");
  fs::create_directory(scratch_.path("sub"));
  write("sub/IN.STR", "Offen\n");
  const RunResult json = run({"compare", "--format=json", "ONE.STR", odd});
  ASSERT_EQ(json.exit_status, 1) << json.err;
  JsonValue finding;
  std::string error;
  ASSERT_TRUE(read_json(lines_of(json.out)[0], &finding, &error)) << error;
  EXPECT_EQ(finding.member("file")->text, odd);

  const struct {
    std::vector<std::string> args;
    std::string uri;
    std::string base;
    std::string root;
  } kCases[] = {
      {{"compare", "--format=sarif", "ONE.STR", odd}, odd_uri, "SRCROOT", here_uri + "/"},
      {{"compare", "--format=sarif", "ONE.STR", here + "/sub/IN.STR"},
       "sub/IN.STR",
       "SRCROOT",
       here_uri + "/"},
      {{"compare", "--format=sarif", "--source-root=sub", "ONE.STR", "sub/IN.STR"},
       "IN.STR",
       "SRCROOT",
       here_uri + "/sub/"},
      {{"compare", "--format=sarif", "--source-root", "sub/", "ONE.STR", "sub/../sub/IN.STR"},
       "IN.STR",
       "SRCROOT",
       here_uri + "/sub/"},
      {{"compare", "--format=sarif", "--source-root=sub", "ONE.STR", odd},
       here_uri + "/" + odd_uri,
       "",
       here_uri + "/sub/"},
  };
  for (const auto& c : kCases) {
    const RunResult sarif = run(c.args);
    ASSERT_EQ(sarif.exit_status, 1) << sarif.err;
    EXPECT_EQ(sarif.err, "");
    const std::vector<SarifResult> results = sarif_results(sarif.out);
    ASSERT_FALSE(results.empty()) << sarif.out;
    EXPECT_EQ(results[0].uri, c.uri) << c.args.back();
    EXPECT_EQ(results[0].base, c.base) << c.args.back();
    EXPECT_EQ(sarif_root(sarif.out), c.root) << c.args.back();
  }
  // A source root that is no directory is a usage error, not a root of nothing.
  for (const char* root : {"--source-root=", "--source-root=ONE.STR", "--source-root=gone"}) {
    const RunResult refused = run({"compare", "--format=sarif", root, "ONE.STR", odd});
    EXPECT_EQ(refused.exit_status, 2) << root;
    EXPECT_EQ(refused.out, "") << root;
    EXPECT_EQ(refused.err.substr(0, 23), "vldstr: --source-root: ") << root;
    EXPECT_NE(refused.err.find(" is no directory\n"), std::string::npos) << refused.err;
  }
}

// A finding keeps its fingerprint when lines are added before it and its string's number
// changes, and two findings alike in all but their place keep theirs apart.
TEST_F(VldstrReport, SarifFingerprintsKeepAcrossRunsAndMovedLines) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> before;  // files and their bytes
    std::vector<std::pair<std::string, std::string>> after;
  } kCases[] = {
      {{"compare", "--format=sarif", "A.STR", "A.TR"},
       {{"A.STR", "&Open %s\n&Open %s\nSave\n"}, {"A.TR", "Offen %d\nOffen %d\nSpeichern.\n"}},
       {{"A.STR", "New\nMore\n&Open %s\n&Open %s\nSave\n"},
        {"A.TR", "Neu\nMehr\nOffen %d\nOffen %d\nSpeichern.\n"}}},
      {{"check", "--format=sarif", "A.SRC"},
       {{"A.SRC", "Open \\q\nOpen \\q\n"}},
       {{"A.SRC", "\nNew\nOpen \\q\nOpen \\q\n"}}},
  };
  for (const auto& c : kCases) {
    for (const auto& file : c.before) write(file.first, file.second);
    const std::vector<SarifResult> before = sarif_results(run(c.args).out);
    const std::vector<SarifResult> again = sarif_results(run(c.args).out);
    for (const auto& file : c.after) write(file.first, file.second);
    const std::vector<SarifResult> after = sarif_results(run(c.args).out);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(again.size(), before.size());
    std::map<std::string, std::string> before_by_print;
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(before[i].fingerprint, again[i].fingerprint);
      before_by_print[before[i].fingerprint] = before[i].check + " " + before[i].line;
    }
    EXPECT_EQ(before_by_print.size(), before.size()) << "two findings share a fingerprint";
    size_t kept = 0;
    for (const SarifResult& result : after) {
      const auto found = before_by_print.find(result.fingerprint);
      if (found == before_by_print.end()) continue;
      EXPECT_EQ(found->second.substr(0, result.check.size()), result.check);
      EXPECT_NE(found->second, result.check + " " + result.line) << "the line did not move";
      ++kept;
    }
    // Every finding of the strings that moved keeps its fingerprint; only check's string
    // count, whose message counts the strings, changes.
    const size_t changing = c.args[0] == "check" ? 1 : 0;
    EXPECT_EQ(kept + changing, before.size()) << c.args.back();
  }
  // A finding's column in SARIF counts characters: the '%' of "Größe %d" is the seventh.
  write("G.STR", "Size %s\n");
  write("G.TR",
        "Gr\xC3\xB6\xC3\x9F"
        "e %d\n");
  const std::vector<SarifResult> columns =
      sarif_results(run({"compare", "--format=sarif", "G.STR", "G.TR"}).out);
  ASSERT_FALSE(columns.empty());
  EXPECT_EQ(columns[0].check, "printf");
  EXPECT_EQ(columns[0].column, "7");
  write("G.SRC",
        "Gr\xC3\xB6\xC3\x9F"
        "e \\q\n");
  const std::vector<SarifResult> check_columns =
      sarif_results(run({"check", "--format=sarif", "G.SRC"}).out);
  ASSERT_FALSE(check_columns.empty());
  EXPECT_EQ(check_columns[0].check, "backslash");
  EXPECT_EQ(check_columns[0].column, "7");
}

// An input that cannot be opened gives a SARIF log that says the run failed, and why, rather
// than an empty file that no reader takes for a log.
TEST_F(VldstrReport, AMissingInputGivesAFailedSarifLog) {
  write_po();
  const struct {
    std::vector<std::string> args;
    bool on_stderr;
  } kCases[] = {
      {{"check", "--format=sarif", "GONE.STR"}, false},
      {{"compare", "--format=sarif", "REF.STR", "GONE.STR"}, false},
      {{"compare", "--format=sarif", "GONE.STR", "TR.STR"}, false},
      {{"po", "import", "--format=sarif", "REF.STR", "GONE.po"}, true},
  };
  for (const auto& c : kCases) {
    const RunResult result = run(c.args);
    EXPECT_EQ(result.exit_status, 2);
    // po import writes its report to standard error, behind the message.
    const std::string log = c.on_stderr ? result.err.substr(result.err.find('{')) : result.out;
    EXPECT_TRUE(expect_sarif_log(log).empty()) << log;
    EXPECT_NE(log.find("\"executionSuccessful\":false"), std::string::npos) << log;
    EXPECT_NE(log.find("GONE."), std::string::npos) << log;
    EXPECT_NE(result.err.find("vldstr: cannot open GONE."), std::string::npos) << result.err;
  }
}

// --format=github writes one workflow command a finding, which GitHub Actions shows as an
// annotation of its line: the file relative to the source root, the column in characters, and
// no line end or '%' that would end or garble the command.
TEST_F(VldstrReport, GithubFormatWritesOneWorkflowCommandAFinding) {
  write("GH.STR", "100%% done\nStr\xC3\xB6me \\q\n");
  const RunResult check = run({"check", "--format=github", "GH.STR"});
  EXPECT_EQ(check.exit_status, 0);
  EXPECT_EQ(check.out,
            "::warning file=GH.STR,line=2,col=8,title=vldstr backslash::string 1: '\\q' has no "
            "meaning: the compiler keeps the q\n"
            "::warning file=GH.STR,line=2,col=1,title=vldstr string-count::2 strings, fewer than "
            "the 992 of version 3.4: the compiler refuses the file\n");
  const RunResult compare = run({"compare", "--format=github", "REF.STR", "TR.STR"});
  EXPECT_EQ(compare.exit_status, 1);
  EXPECT_EQ(lines_of(compare.out)[0],
            "::error file=TR.STR,line=1,col=7,title=vldstr printf::string 0: '%25d' (int) where "
            "the reference has '%25s' (string) at argument 1: \"Offen %25d\" (reference \"&Open "
            "%25s\")");
  EXPECT_EQ(run({"check", "--format=github", "-q", "GH.STR"}).exit_status, 2);
}

// Errors fail a command, warnings only when --warnings-are-errors asks them to: the same rule
// and the same option for check, compare and po import.
TEST_F(VldstrReport, ErrorsFailEveryCommandAndWarningsOnRequest) {
  write("WARN.STR", "Open \\q\n");                                // a warning, and the string count
  write("ERR.STR", "Open \\0 x\n");                               // an error
  write("PUNCT.STR", "&Open %s\nSave.\nBlack && White\nQuit\n");  // a punctuation warning
  write("warn.po", "msgid \"Save\"\nmsgstr \"Speichern.\"\n");
  const struct {
    std::vector<std::string> args;
    int status;
  } kCases[] = {
      {{"check", VLDSTRC_EXAMPLE}, 0},  // the shipped example, with its three warnings
      {{"check", "WARN.STR"}, 0},
      {{"check", "--warnings-are-errors", "WARN.STR"}, 1},
      {{"check", "--skip=backslash,string-count", "--warnings-are-errors", "WARN.STR"}, 0},
      {{"check", "ERR.STR"}, 1},
      {{"compare", "REF.STR", "PUNCT.STR"}, 0},
      {{"compare", "--warnings-are-errors", "REF.STR", "PUNCT.STR"}, 1},
      {{"compare", "REF.STR", "TR.STR"}, 1},
      {{"po", "import", "REF.STR", "warn.po"}, 0},
      {{"po", "import", "--warnings-are-errors", "REF.STR", "warn.po"}, 1},
  };
  for (const auto& c : kCases) {
    const RunResult result = run(c.args);
    std::string words;
    for (const std::string& arg : c.args) words += arg + " ";
    EXPECT_EQ(result.exit_status, c.status) << words << "\n" << result.out << result.err;
  }
}

// check's --only and --skip take the ids of its checks, as compare's take its own.
TEST_F(VldstrReport, CheckRunsTheChecksThatOnlyAndSkipLeave) {
  write("MIX.STR", "Open \\q\nSave \\x\nBlack & White\n");
  const auto checks_of = [this](const std::vector<std::string>& args) {
    std::set<std::string> found;
    for (const std::string& line : lines_of(run(args).out)) {
      const size_t at = line.find(": warning: ");
      if (at != std::string::npos)
        found.insert(line.substr(at + 11, line.find(':', at + 11) - at - 11));
    }
    return found;
  };
  EXPECT_EQ(checks_of({"check", "MIX.STR"}),
            (std::set<std::string>{"backslash", "hex-escape", "ampersand", "string-count"}));
  EXPECT_EQ(checks_of({"check", "--only=backslash,ampersand", "MIX.STR"}),
            (std::set<std::string>{"backslash", "ampersand"}));
  EXPECT_EQ(checks_of({"check", "--skip", "string-count", "--skip=ampersand", "MIX.STR"}),
            (std::set<std::string>{"backslash", "hex-escape"}));
  const RunResult unknown = run({"check", "--only=printf", "MIX.STR"});
  EXPECT_EQ(unknown.exit_status, 2);
  EXPECT_EQ(unknown.err.substr(0, unknown.err.find(';')), "vldstr: --only: unknown check 'printf'");
  const RunResult none = run({"check", "--only=bom", "--skip=bom", "MIX.STR"});
  EXPECT_EQ(none.exit_status, 2);
  EXPECT_EQ(none.err,
            "vldstr: --only and --skip leave no check to run\nTry 'vldstr check --help'.\n");
  // An accept file saved with a byte-order mark, as Notepad saves it, reads as without one.
  write("MIX.accept",
        "\xEF\xBB\xBF"
        "0 backslash\n");
  const RunResult accepted = run({"check", "--accept=MIX.accept", "MIX.STR"});
  EXPECT_EQ(accepted.err, "");
  EXPECT_NE(accepted.out.find(", 1 accepted\n"), std::string::npos) << accepted.out;
}

// Every check of the table is in its command's --help and in the man page, so that neither
// can fall behind a new check.
TEST_F(VldstrReport, HelpAndManPageNameEveryCheckOfTheTable) {
  std::string man;
  const std::string page = std::string(VLDSTRC_MAN_DIR) + "/vldstr.1";
  ASSERT_TRUE(try_read_file(page, &man)) << page;
  for (const auto& command :
       {std::make_pair(kForCheck, "check"), std::make_pair(kForCompare, "compare")}) {
    const RunResult help = run({command.second, "--help"});
    for (const CheckRule* rule : selectable_rules(command.first)) {
      EXPECT_NE(help.out.find(std::string("\n  ") + rule->id + " "), std::string::npos)
          << command.second << ": " << rule->id;
      std::string spelled;  // as roff spells a hyphen
      for (const char* c = rule->id; *c != '\0'; ++c)
        spelled += *c == '-' ? "\\-" : std::string(1, *c);
      EXPECT_NE(man.find(spelled), std::string::npos) << rule->id;
    }
  }
}

// --statistics belongs to the text format and the page to check and compare; each refusal is
// a usage error that writes nothing to the output.
TEST_F(VldstrReport, GlanceOptionsAreRefusedWhereTheyHaveNoPlace) {
  const std::string statistics_text =
      "vldstr: --statistics follows the summary of the text format; the html page holds them "
      "already, json, sarif and github have no summary\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } kCases[] = {
      {{"compare", "--statistics", "--format=json", "REF.STR", "TR.STR"},
       statistics_text + "Try 'vldstr compare --help'.\n"},
      {{"compare", "--statistics", "--format", "html", "REF.STR", "TR.STR"},
       statistics_text + "Try 'vldstr compare --help'.\n"},
      {{"check", "--format=sarif", "--statistics", "TR.STR"},
       statistics_text + "Try 'vldstr check --help'.\n"},
      {{"check", "-q", "--format=html", "TR.STR"},
       "vldstr: -q prints the summary of the text format, which json, sarif and github have none "
       "of\nTry 'vldstr check --help'.\n"},
      // po import reports on standard error beside the source it writes: no page there.
      {{"po", "import", "--format", "html", "REF.STR", "de.po"},
       "vldstr: --format: unknown format 'html'; the formats are text, json, sarif and github\n"
       "Try 'vldstr po --help'.\n"},
      {{"po", "import", "--statistics", "REF.STR", "de.po"},
       "vldstr: unknown option '--statistics'\nTry 'vldstr po --help'.\n"},
  };
  write_po();
  for (const auto& c : kCases) {
    const RunResult run_result = run(c.args);
    EXPECT_EQ(run_result.exit_status, 2) << c.args[1];
    EXPECT_EQ(run_result.out, "") << c.args[1];
    EXPECT_EQ(run_result.err, c.err);
  }
}

// The counts of --statistics and of the page are those of the report: accepted findings are
// left out of them, stale acceptances counted in, under -q too.
TEST_F(VldstrReport, StatisticsAndThePageCountWhatTheReportReports) {
  write("TR.accept", "0 printf\n3 accelerator\n");
  const RunResult statistics =
      run({"compare", "-q", "--statistics", "--accept", "TR.accept", "REF.STR", "TR.STR"});
  EXPECT_EQ(statistics.exit_status, 1);
  EXPECT_EQ(statistics.out,
            "TR.STR: 4 strings compared, 1 error, 2 warnings, 0 untranslated, 1 accepted\n"
            "findings by check, errors first:\n"
            "       1  error    accelerator\n"
            "       1  warning  accept\n"
            "       1  warning  punctuation\n"
            "where they cluster: nowhere, no block of 1 string holds twice the average\n");
  const RunResult page =
      run({"compare", "--format=html", "--accept", "TR.accept", "REF.STR", "TR.STR"});
  EXPECT_EQ(page.exit_status, 1);
  for (const char* row : {
           "<td class=\"n\">1</td><td>error</td><td><a href=\"#error-accelerator\">",
           "<td class=\"n\">1</td><td>warning</td><td><a href=\"#warning-accept\">",
           "<td class=\"n\">1</td><td>warning</td><td><a href=\"#warning-punctuation\">",
       }) {
    EXPECT_NE(page.out.find(row), std::string::npos) << row;
  }
  EXPECT_EQ(page.out.find("#error-printf"), std::string::npos) << "an accepted finding";
  // The pair of the lost accelerator, side by side, the reference's mark marked.
  EXPECT_NE(page.out.find("<td class=\"t\"><mark>&amp;O</mark>pen %s</td>"
                          "<td class=\"t\">Offen %d</td>"),
            std::string::npos);
}

}  // namespace
