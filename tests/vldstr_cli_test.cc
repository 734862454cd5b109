// vldstr's commands as a user runs them: the golden files, damaged tables for list and verify,
// usage, output that cannot be written. Most run in this process on in-memory streams; a few
// run the built program, on real devices and command lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "memory_device.h"
#include "product.h"
#include "report.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "source_reader.h"
#include "string_table.h"
#include "table_compiler.h"
#include "vldstr.h"

namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  write_file(path.string(), std::string(bytes.begin(), bytes.end()));
}

// vldstr in this process, in `dir`.
RunResult run_vldstr_in(const std::string& dir, const std::vector<std::string>& args) {
  const CurrentDirectory current(dir);
  return run_vldstr_in_process(args);
}

// The built vldstr program, in `dir`.
RunResult run_vldstr_program(const std::string& dir, const std::vector<std::string>& args,
                             RunOptions options = {}) {
  options.program = VLDSTR_PROGRAM;
  options.args = args;
  return run_program(dir, options);
}

class VldstrProgram : public testing::Test {
 protected:
  RunResult run(const std::vector<std::string>& args) { return run_vldstr_in(dir(), args); }

  const std::string& dir() const { return scratch_.dir(); }

  // `command` on the scratch directory's files, in this process, its output on `out`, which
  // vldstr closes.
  RunResult run_on_stream(const char* command, FILE* out) {
    const CurrentDirectory current(dir());
    return run_vldstr_on_stream({command}, out);
  }
  fs::path path(const std::string& name) const { return scratch_.path(name); }

  // A source of 992 strings, the first three of them with text, and its table.
  void write_source_and_table() {
    std::string source = "Delete\\t%s?\r\n\r\nCaf\\xE9\r\n";
    for (int i = 3; i < 992; ++i) source += "String " + std::to_string(i) + "\r\n";
    source_.assign(source.begin(), source.end());
    ASSERT_EQ(compile_in_memory(source_, &table_).status, CompileStatus::kOk);
    write_bytes(path(kSourceName), source_);
    write_bytes(path(kTableName), table_);
  }

  ScratchDir scratch_;
  std::vector<uint8_t> source_;
  std::vector<uint8_t> table_;
};

// The lines of a file, each without its LF.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// `text` with the URI of the directory `dir`, which a SARIF log names as its source root,
// written file:///CASE/, as it is wherever the tree stands.
std::string with_case_uri(std::string text, const fs::path& dir) {
#ifdef _WIN32
  const bool windows = true;
#else
  const bool windows = false;
#endif
  const std::string uri = file_uri(absolute_path(fs::canonical(dir).string(), "/", windows, true));
  for (size_t at = text.find(uri); at != std::string::npos; at = text.find(uri, at)) {
    text.replace(at, uri.size(), "file:///CASE/");
  }
  return text;
}

// Each directory golden/COMMAND/CASE holds the files a run of vldstr starts from, `args` (its
// arguments, one a line) and what the run gives: `expected_output`, `expected_status` and, where
// it writes to standard error, `expected_errors`. VLDSTR_UPDATE_GOLDEN=1 rewrites them. The
// case's own directory stands as file:///CASE/ in them.
TEST(VldstrGolden, EveryCaseGivesItsExpectedOutput) {
  const bool update = std::getenv("VLDSTR_UPDATE_GOLDEN") != nullptr;
  // The po cases and those that name an encoding convert between encodings, which an emulated
  // build's iconv may not.
  const std::string encodings_gap = encodings_missing_under_emulation();
  int cases = 0;
  for (const fs::directory_entry& command : fs::directory_iterator(VLDSTR_GOLDEN_DIR)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(command.path())) {
      const fs::path dir = entry.path();
      if (!fs::exists(dir / "args")) continue;
#ifdef _WIN32
      // NUL is a device of every directory on Windows, never a file or directory of its own.
      if (dir.filename() == "nul") continue;
#endif
      const bool converts =
          command.path().filename() == "po" ||
          read_file((dir / "args").string()).find("--encoding") != std::string::npos;
      if (converts && !encodings_gap.empty()) {
        std::printf("%s skipped: %s\n", dir.string().c_str(), encodings_gap.c_str());
        continue;
      }
      RunResult result = run_vldstr_in(dir.string(), lines_of(read_file((dir / "args").string())));
      result.out = with_case_uri(result.out, dir);
      result.err = with_case_uri(result.err, dir);
      const std::string status = std::to_string(result.exit_status) + "\n";
      if (update) {
        write_file((dir / "expected_output").string(), result.out);
        write_file((dir / "expected_status").string(), status);
        if (result.err.empty()) {
          fs::remove(dir / "expected_errors");
        } else {
          write_file((dir / "expected_errors").string(), result.err);
        }
      }
      EXPECT_EQ(result.out, read_file((dir / "expected_output").string())) << dir;
      EXPECT_EQ(status, read_file((dir / "expected_status").string())) << dir;
      std::string errors;
      try_read_file((dir / "expected_errors").string(), &errors);
      EXPECT_EQ(result.err, errors) << dir;
      ++cases;
    }
  }
  EXPECT_GE(cases, 2);
}

// list, stats and decompile refuse a damaged table with one message; verify names the damage
// and then the first difference.
TEST_F(VldstrProgram, ListAndVerifyReportDamagedTables) {
  write_source_and_table();
  const uint32_t area = static_cast<uint32_t>(table_.size() - kHeaderSize);
  const auto set_header = [](std::vector<uint8_t>& bytes, StringTableHeader header) {
    encode_header(header, bytes.data());
  };
  const struct {
    const char* comment;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string message;  // what list says behind "damaged: "
    std::string verify;   // what verify adds behind the damage
  } kCases[] = {
      {"an empty file", [](std::vector<uint8_t>& b) { b.clear(); },
       "truncated: 0 bytes, shorter than the 12-byte header", ""},
      {"cut inside the header", [](std::vector<uint8_t>& b) { b.resize(11); },
       "truncated: 11 bytes, shorter than the 12-byte header", ""},
      {"the header alone", [](std::vector<uint8_t>& b) { b.resize(kHeaderSize); },
       "truncated: the header gives " + std::to_string(area) +
           " bytes of strings, the file "
           "holds 0",
       "VLDRES.STR ends " + std::to_string(area) +
           " bytes early, at offset 12, where string 0 (VLDDLL.STR:1) would begin"},
      {"the last byte cut off", [](std::vector<uint8_t>& b) { b.pop_back(); },
       "truncated: the header gives " + std::to_string(area) +
           " bytes of strings, the file "
           "holds " +
           std::to_string(area - 1),
       "VLDRES.STR ends one byte early, at offset " + std::to_string(area + 11) +
           ": string 991 (VLDDLL.STR:992), \"String 991\", lacks its 0x00"},
      {"a byte behind the last string", [](std::vector<uint8_t>& b) { b.push_back('x'); },
       "the header gives " + std::to_string(area) + " bytes of strings, the file holds " +
           std::to_string(area + 1),
       "VLDRES.STR differs: it holds 1 byte behind the last string of VLDDLL.STR"},
      {"data_bytes far beyond the file",
       [&](std::vector<uint8_t>& b) {
         set_header(b, {992, 0xFFFFFFFF, 3, 4});
       },
       "truncated: the header gives 4294967295 bytes of strings, the file holds " +
           std::to_string(area),
       "VLDRES.STR differs in the header field data_bytes: the table has 4294967295, the "
       "source gives " +
           std::to_string(area)},
      {"another version",
       [&](std::vector<uint8_t>& b) {
         set_header(b, {992, area, 3, 5});
       },
       "version 3.5 in the header, not 3.4",
       "VLDRES.STR differs in the header field version_minor: the table has 5, the source "
       "gives 4"},
      {"too few strings counted",
       [&](std::vector<uint8_t>& b) {
         set_header(b, {991, area, 3, 4});
       },
       "the header counts 991 strings, fewer than the 992 a table holds",
       "VLDRES.STR differs in the header field string_count: the table has 991, the source "
       "gives 992"},
      {"more strings counted than ended",
       [&](std::vector<uint8_t>& b) {
         set_header(b, {993, area, 3, 4});
       },
       "the header counts 993 strings, the string area ends only 992",
       "VLDRES.STR differs in the header field string_count: the table has 993, the source "
       "gives 992"},
      {"the final 0x00 overwritten", [](std::vector<uint8_t>& b) { b.back() = 'x'; },
       "the last byte is not 0x00: the last string has no end",
       "VLDRES.STR first differs in string 991 (VLDDLL.STR:992), at offset " +
           std::to_string(area + 11) +
           ": the source gives \"String 991\", the table has "
           "\"String 991x\""},
      {"an empty string area",
       [&](std::vector<uint8_t>& b) {
         b.resize(kHeaderSize);
         set_header(b, {992, 0, 3, 4});
       },
       "the string area is empty",
       "VLDRES.STR differs in the header field data_bytes: the table has 0, the source gives " +
           std::to_string(area) + "\nvldstr: VLDRES.STR ends " + std::to_string(area) +
           " bytes early, at offset 12, where string 0 (VLDDLL.STR:1) would begin"},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> damaged = table_;
    c.damage(damaged);
    write_bytes(path(kTableName), damaged);
    const std::string damage_line = "vldstr: VLDRES.STR: damaged: " + c.message + "\n";
    const RunResult list = run({"list"});
    EXPECT_EQ(list.exit_status, 1) << c.comment;
    EXPECT_EQ(list.out, "") << c.comment;
    EXPECT_EQ(list.err, damage_line) << c.comment;
    for (const char* command : {"stats", "decompile"}) {
      const RunResult other = run({command});
      EXPECT_EQ(other.exit_status, 1) << c.comment << ", " << command;
      EXPECT_EQ(other.out, "") << c.comment << ", " << command;
      EXPECT_EQ(other.err, damage_line) << c.comment << ", " << command;
    }
    const RunResult verify = run({"verify"});
    EXPECT_EQ(verify.exit_status, 1) << c.comment;
    EXPECT_EQ(verify.err, damage_line + (c.verify.empty() ? "" : "vldstr: " + c.verify + "\n"))
        << c.comment;
  }
}

TEST_F(VldstrProgram, ListPrintsEachStringWithItsPlace) {
  write_source_and_table();
  const RunResult result = run({"list"});
  EXPECT_EQ(result.exit_status, 0);
  std::string expected =
      "   0      12    10 \"Delete\\t%s?\"\n"
      "   1      23     0 \"\"\n"
      "   2      24     4 \"Caf\\xE9\"\n";
  uint32_t offset = 29;
  for (int i = 3; i < 992; ++i) {
    const std::string text = "String " + std::to_string(i);
    char line[64];
    std::snprintf(line, sizeof line, "%4d %7u %5zu \"%s\"\n", i, offset, text.size(), text.c_str());
    expected += line;
    offset += static_cast<uint32_t>(text.size()) + 1;
  }
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
}

TEST_F(VldstrProgram, StatsSumsUpTheTable) {
  write_source_and_table();
  const RunResult result = run({"stats"});
  EXPECT_EQ(result.exit_status, 0);
  const std::string size = std::to_string(table_.size());
  const std::string area = std::to_string(table_.size() - kHeaderSize);
  EXPECT_EQ(result.out, "table           VLDRES.STR, " + size +
                            " bytes\n"
                            "string_count    992\n"
                            "data_bytes      " +
                            area +
                            "\n"
                            "version         3.4\n"
                            "0x00 bytes      992, one per string\n"
                            "text bytes      " +
                            std::to_string(table_.size() - 12 - 992) +
                            ", without the 0x00 bytes\n"
                            "longest string  0, 10 bytes, at offset 12\n"
                            "empty strings   1\n");
}

TEST_F(VldstrProgram, VerifyNamesTheFirstDifferentString) {
  write_source_and_table();
  const RunResult same = run({"verify"});
  EXPECT_EQ(same.exit_status, 0);
  EXPECT_EQ(same.out, "VLDRES.STR matches VLDDLL.STR (992 strings)\n");
  std::vector<uint8_t> edited = table_;
  edited[edited.size() - 3] = 'X';  // "String 991" becomes "String 9X1"
  write_bytes(path(kTableName), edited);
  const RunResult different = run({"verify"});
  EXPECT_EQ(different.exit_status, 1);
  EXPECT_EQ(different.err,
            "vldstr: VLDRES.STR first differs in string 991 (VLDDLL.STR:992), "
            "at offset " +
                std::to_string(edited.size() - 3) +
                ": the source gives \"String 991\", the table has \"String 9X1\"\n");
  write_bytes(path("SHORT.STR"), std::vector<uint8_t>(991, '\n'));
  const RunResult refused = run({"verify", "SHORT.STR"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.err,
            "vldstr: SHORT.STR: the compiler refuses it: 991 strings, fewer than "
            "992\n");
}

// verify names every header field that differs, one line each, before the first string that
// differs; a table cut short says how many bytes it lacks and where it stops.
TEST_F(VldstrProgram, VerifyNamesHeaderFieldsFirstAndSaysWhereATableEnds) {
  write_source_and_table();
  const uint32_t area = static_cast<uint32_t>(table_.size() - kHeaderSize);
  const size_t last = table_.size() - 11;  // offset of "String 991"
  const struct {
    const char* comment;
    std::function<void(std::vector<uint8_t>&)> edit;
    std::string err;  // standard error of verify, behind the damage line if any
  } kCases[] = {
      {"two header fields and a string",
       [&](std::vector<uint8_t>& b) {
         encode_header({991, area, 3, 5}, b.data());
         b[last + 7] = 'X';
       },
       "vldstr: VLDRES.STR: damaged: version 3.5 in the header, not 3.4\n"
       "vldstr: VLDRES.STR differs in the header field string_count: the table has 991, the "
       "source gives 992\n"
       "vldstr: VLDRES.STR differs in the header field version_minor: the table has 5, the "
       "source gives 4\n"
       "vldstr: VLDRES.STR first differs in string 991 (VLDDLL.STR:992), at offset " +
           std::to_string(last + 7) +
           ": the source gives \"String 991\", the table has \"String X91\"\n"},
      {"every header field",
       [&](std::vector<uint8_t>& b) {
         encode_header({1000, area + 1, 4, 0}, b.data());
       },
       "vldstr: VLDRES.STR: damaged: truncated: the header gives " + std::to_string(area + 1) +
           " bytes of strings, the file holds " + std::to_string(area) +
           "\n"
           "vldstr: VLDRES.STR differs in the header field string_count: the table has 1000, "
           "the source gives 992\n"
           "vldstr: VLDRES.STR differs in the header field data_bytes: the table has " +
           std::to_string(area + 1) + ", the source gives " + std::to_string(area) +
           "\n"
           "vldstr: VLDRES.STR differs in the header field version_major: the table has 4, the "
           "source gives 3\n"
           "vldstr: VLDRES.STR differs in the header field version_minor: the table has 0, the "
           "source gives 4\n"},
      {"cut inside the last string", [](std::vector<uint8_t>& b) { b.resize(b.size() - 6); },
       "vldstr: VLDRES.STR: damaged: truncated: the header gives " + std::to_string(area) +
           " bytes of strings, the file holds " + std::to_string(area - 6) +
           "\n"
           "vldstr: VLDRES.STR ends 6 bytes early, at offset " +
           std::to_string(last + 5) +
           ", inside string 991 (VLDDLL.STR:992): the source gives \"String 991\", the table "
           "has only \"Strin\"\n"},
      {"cut where the last string begins", [](std::vector<uint8_t>& b) { b.resize(b.size() - 11); },
       "vldstr: VLDRES.STR: damaged: truncated: the header gives " + std::to_string(area) +
           " bytes of strings, the file holds " + std::to_string(area - 11) +
           "\n"
           "vldstr: VLDRES.STR ends 11 bytes early, at offset " +
           std::to_string(last) + ", where string 991 (VLDDLL.STR:992) would begin\n"},
      {"cut and its header made to match",
       [&](std::vector<uint8_t>& b) {
         b.resize(b.size() - 12);
         encode_header({992, area - 12, 3, 4}, b.data());
       },
       "vldstr: VLDRES.STR: damaged: the last byte is not 0x00: the last string has no end\n"
       "vldstr: VLDRES.STR differs in the header field data_bytes: the table has " +
           std::to_string(area - 12) + ", the source gives " + std::to_string(area) +
           "\n"
           "vldstr: VLDRES.STR ends 12 bytes early, at offset " +
           std::to_string(last - 1) +
           ": string 990 (VLDDLL.STR:991), \"String 990\", lacks its "
           "0x00\n"},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> edited = table_;
    c.edit(edited);
    write_bytes(path(kTableName), edited);
    const RunResult result = run({"verify"});
    EXPECT_EQ(result.exit_status, 1) << c.comment;
    EXPECT_EQ(result.out, "") << c.comment;
    EXPECT_EQ(result.err, c.err) << c.comment;
  }
}

// Every count of one takes the singular: of bytes, strings and 0x00 bytes, in findings,
// damage, figures and differences.
TEST_F(VldstrProgram, CountsOfOneAreSingular) {
  write_source_and_table();
  std::vector<uint8_t> table_of_short_strings(kHeaderSize, 0);
  table_of_short_strings.push_back('a');
  table_of_short_strings.insert(table_of_short_strings.end(), 992, 0);
  encode_header({992, 993, 3, 4}, table_of_short_strings.data());
  std::vector<uint8_t> table_too_long(kHeaderSize, 0);
  table_too_long.insert(table_too_long.end(), kMaxLineLength + 1, 'a');
  table_too_long.insert(table_too_long.end(), 992, 0);
  encode_header({992, kMaxLineLength + 1 + 992, 3, 4}, table_too_long.data());
  std::vector<uint8_t> one_string_counted = table_;
  encode_header({1, static_cast<uint32_t>(table_.size() - kHeaderSize), 3, 4},
                one_string_counted.data());
  std::string dropped_byte("a\0b\n", 4);
  for (int i = 1; i < 992; ++i) dropped_byte += "\n";
  const struct {
    std::string file;
    std::vector<uint8_t> bytes;
    std::vector<std::string> arguments;
    std::string line;  // a line of standard output or standard error, without its LF
  } kCases[] = {
      {"ONE.STR",
       {0},
       {"list", "ONE.STR"},
       "vldstr: ONE.STR: damaged: truncated: 1 byte, shorter than the 12-byte header"},
      {"ONE.STR",
       {1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 4, 0},
       {"list", "ONE.STR"},
       "vldstr: ONE.STR: damaged: truncated: the header gives 1 byte of strings, the file holds 0"},
      {"ONE.STR",
       one_string_counted,
       {"stats", "ONE.STR"},
       "vldstr: ONE.STR: damaged: the header counts 1 string, fewer than the 992 a table holds"},
      {"ONE.STR",
       table_of_short_strings,
       {"stats", "ONE.STR"},
       "longest string  0, 1 byte, at offset 12"},
      {"ONE.STR",
       table_too_long,
       {"decompile", "ONE.STR"},
       "vldstr: ONE.STR: 1 string, string 0, is too long for any source line: the compiler "
       "cannot have written it, and its line will be split"},
      {"ONE.STR",
       {'x', '\n'},
       {"verify", "ONE.STR"},
       "vldstr: ONE.STR: the compiler refuses it: 1 string, fewer than 992"},
      {"ONE.STR",
       {'x', '\n'},
       {"check", "ONE.STR"},
       "ONE.STR:1:1: warning: string-count: 1 string, fewer than the 992 of version 3.4: the "
       "compiler refuses the "
       "file"},
      {"ONE.STR",
       {'x', '\n'},
       {"check", "ONE.STR"},
       "ONE.STR: 1 string, 0 errors, 1 warning, 0 notes"},
      {"ONE.STR",
       std::vector<uint8_t>(dropped_byte.begin(), dropped_byte.end()),
       {"check", "ONE.STR"},
       "ONE.STR:1:2: warning: nul-byte: string 0: NUL byte: the compiler ends the string here and "
       "drops the other 1 "
       "byte of the line"},
  };
  for (const auto& c : kCases) {
    write_bytes(path(c.file), c.bytes);
    const RunResult result = run(c.arguments);
    const std::string both = "\n" + result.out + result.err;
    EXPECT_NE(both.find("\n" + c.line + "\n"), std::string::npos)
        << c.arguments[0] << "\n"
        << result.out.substr(0, 200) << result.err;
  }
}

// What verify compiles in memory is what vldstrc writes to disk, for the product's source and
// for the source decompiled from its table: both programs as built, end to end.
TEST_F(VldstrProgram, VerifyAcceptsWhatTheCompilerWrote) {
  fs::copy_file(VLDSTRC_EXAMPLE, path(kSourceName));
  ASSERT_EQ(run_program(dir()).exit_status, 0);
  const RunResult verified = run_vldstr_program(dir(), {"verify"});
  EXPECT_EQ(verified.exit_status, 0);
  EXPECT_EQ(verified.out, "VLDRES.STR matches VLDDLL.STR (992 strings)\n");
  RunOptions into_file;
  into_file.stdout_path = path("REBUILT.STR").string();
  const RunResult decompiled = run_vldstr_program(dir(), {"decompile"}, into_file);
  ASSERT_EQ(decompiled.exit_status, 0);
  EXPECT_EQ(decompiled.err, "");
  const RunResult again = run_vldstr_program(dir(), {"verify", "REBUILT.STR"});
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_EQ(again.out, "VLDRES.STR matches REBUILT.STR (992 strings)\n");
}

// Messages go to text streams, which end their lines as the platform does (CR LF on Windows);
// the table and decompile's source are data, written byte for byte.
TEST_F(VldstrProgram, MessagesEndLinesAsThePlatformAndDataKeepsItsBytes) {
  const auto with_line_ends = [](const std::string& text) {
#ifdef _WIN32
    std::string result;
    for (const char c : text) result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
#else
    return text;
#endif
  };
  fs::copy_file(VLDSTRC_EXAMPLE, path(kSourceName));
  RunOptions raw;
  raw.raw_output = true;
  const RunResult compiled = run_program(dir(), raw);
  ASSERT_EQ(compiled.exit_status, 0);
  EXPECT_EQ(compiled.out,
            with_line_ends("\nVeldra resource string compiler\n Compiles VLDDLL.STR into "
                           "VLDRES.STR.  For Veldra version 3.4.\n\nVLDRES.STR successfully "
                           "written from VLDDLL.STR (992 strings).\n"));
  const std::string source = read_file(VLDSTRC_EXAMPLE);
  std::vector<uint8_t> expected;
  ASSERT_EQ(compile_in_memory(std::vector<uint8_t>(source.begin(), source.end()), &expected).status,
            CompileStatus::kOk);
  EXPECT_EQ(read_file(path(kTableName).string()), std::string(expected.begin(), expected.end()));
  const RunResult decompiled = run_vldstr_program(dir(), {"decompile"}, raw);
  ASSERT_EQ(decompiled.exit_status, 0);
  EXPECT_EQ(decompiled.out, run({"decompile"}).out);
  const RunResult failed = run_vldstr_program(dir(), {"stats", "NOTHERE.STR"}, raw);
  EXPECT_EQ(failed.exit_status, 2);
  EXPECT_EQ(failed.err,
            with_line_ends("vldstr: cannot open NOTHERE.STR: No such file or directory\n"));
}

TEST_F(VldstrProgram, DecompileSaysWhenAStringHeldANulByte) {
  write_source_and_table();
  std::vector<uint8_t> source = source_;
  source.insert(source.begin(), {'a', '\\', '0', 'b'});
  std::vector<uint8_t> table;
  ASSERT_EQ(compile_in_memory(source, &table).status, CompileStatus::kOk);
  write_bytes(path(kTableName), table);
  const RunResult result = run({"decompile"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "vldstr: VLDRES.STR: 1 more 0x00 byte than the header's 992 strings: "
            "some string held a 0x00 byte and the table cannot tell which; the last "
            "line joins the last 2 pieces with \\x00, which compiles to the same "
            "bytes\n");
  std::vector<uint8_t> again;
  ASSERT_EQ(
      compile_in_memory(std::vector<uint8_t>(result.out.begin(), result.out.end()), &again).status,
      CompileStatus::kOk);
  EXPECT_TRUE(again == table);
  const RunResult list = run({"list"});
  EXPECT_EQ(list.exit_status, 0);
  EXPECT_EQ(list.err,
            "vldstr: VLDRES.STR: 1 more 0x00 byte than the header's 992 strings: a "
            "string held a 0x00 byte, so the strings behind it stand that many numbers "
            "higher than in their source, and the last piece, from offset " +
                std::to_string(table.size() - 11) + " on, lies beyond string 991\n");
  const std::string head = "   0      12     1 \"a\"\n   1      14    11 \"bDelete\\t%s?\"\n";
  EXPECT_EQ(list.out.substr(0, head.size()), head);
}

// A name with a line end or an escape sequence is printed quoted, on standard output and
// standard error alike, so it can neither fake a verdict line nor reach the terminal raw.
TEST_F(VldstrProgram, NamesWithControlBytesArePrintedQuoted) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names cannot hold control bytes";
#endif
  write_source_and_table();
  const std::string source = "S\x1B[2J.STR";
  const std::string source_shown = "'S'$'\\033''[2J.STR'";
  const std::string table = "T\nvldstr: VLDRES.STR matches VLDDLL.STR (992 strings)";
  const std::string table_shown = "'T'$'\\n''vldstr: VLDRES.STR matches VLDDLL.STR (992 strings)'";
  const std::string cut = "C\t.STR";
  const std::string cut_shown = "'C'$'\\t''.STR'";
  write_bytes(path(source), source_);
  write_bytes(path(table), table_);
  write_bytes(path(cut), std::vector<uint8_t>(table_.begin(), table_.end() - 1));
  const std::string size = std::to_string(table_.size());
  const struct {
    std::vector<std::string> arguments;
    std::string out;  // the first line of standard output, without its LF
    std::string err;
    int status;
  } kCases[] = {
      {{"check", source}, source_shown + ": 992 strings, 0 errors, 0 warnings, 0 notes", "", 0},
      {{"stats", table}, "table           " + table_shown + ", " + size + " bytes", "", 0},
      {{"verify", source, table},
       table_shown + " matches " + source_shown + " (992 strings)",
       "",
       0},
      {{"list", cut},
       "",
       "vldstr: " + cut_shown + ": damaged: truncated: the header gives " +
           std::to_string(table_.size() - kHeaderSize) + " bytes of strings, the file holds " +
           std::to_string(table_.size() - kHeaderSize - 1) + "\n",
       1},
      {{"decompile", "no\nsuch"},
       "",
       "vldstr: cannot open 'no'$'\\n''such': No such file or directory\n",
       2},
      {{"x\ny"}, "", "vldstr: unknown command 'x'$'\\n''y'\nTry 'vldstr --help'.\n", 2},
      {{"list", "-\x7F"}, "", "vldstr: unknown option '-'$'\\177'\nTry 'vldstr --help'.\n", 2},
  };
  for (const auto& c : kCases) {
    // The real program, so that the names travel through a real command line.
    const RunResult result = run_vldstr_program(dir(), c.arguments);
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), c.out) << c.arguments[0];
    EXPECT_EQ(result.err, c.err) << c.arguments[0];
    EXPECT_EQ(result.exit_status, c.status) << c.arguments[0];
  }
}

// Every command's output, however short, on every kind of failing device: a message that
// names the cause and exit status 2, never success. The real program, on real devices.
TEST_F(VldstrProgram, OutputThatCannotBeWrittenFailsEveryCommand) {
#ifdef _WIN32
  GTEST_SKIP() << "no full device or file size limit on Windows";
#endif
  write_source_and_table();
  const std::vector<std::vector<std::string>> kCommands = {
      {"check"},  {"list"},      {"stats"},          {"decompile"},           {"verify"},
      {"--help"}, {"--version"}, {"list", "--help"}, {"verify", "--version"},
  };
  RunOptions full_device;
  full_device.stdout_path = "/dev/full";
  RunOptions closed;
  closed.stdout_closed = true;
  RunOptions limited;
  limited.stdout_path = path("limited").string();
  limited.file_size_limit = 0;
  const struct {
    const char* comment;
    RunOptions options;
    const char* cause;
  } kDevices[] = {
      {"a full device", full_device, "No space left on device"},
      {"standard output closed", closed, "Bad file descriptor"},
      {"beyond the file size limit", limited, "File too large"},
  };
  for (const auto& device : kDevices) {
    for (const std::vector<std::string>& command : kCommands) {
      const RunResult result = run_vldstr_program(dir(), command, device.options);
      EXPECT_EQ(result.exit_status, 2) << device.comment << ", " << command[0];
      EXPECT_EQ(result.err, "vldstr: cannot write the output: " + std::string(device.cause) + "\n")
          << device.comment << ", " << command[0];
    }
  }
}

// Under a file size limit of 8 KiB the commands write what fits and fail, and on a full device
// in this process they fail as the program does; the output does not pass for whole.
TEST_F(VldstrProgram, OutputCutShortIsAFailure) {
  write_source_and_table();
#ifndef _WIN32
  for (const char* command : {"decompile", "list"}) {
    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    const RunResult in_process = run_on_stream(command, full);
    EXPECT_EQ(in_process.exit_status, 2) << command;
    EXPECT_EQ(in_process.err, "vldstr: cannot write the output: No space left on device\n")
        << command;

    RunOptions limited;
    limited.stdout_path = path("limited").string();
    limited.file_size_limit = 8192;
    const RunResult on_disk = run_vldstr_program(dir(), {command}, limited);
    EXPECT_EQ(on_disk.exit_status, 2) << command;
    EXPECT_EQ(on_disk.err, "vldstr: cannot write the output: File too large\n") << command;
    EXPECT_EQ(fs::file_size(path("limited")), 8192u) << command;
  }
#endif
  // With room enough the same runs succeed, and the output is closed: nothing more can go in.
  for (const char* command : {"decompile", "list", "stats", "check", "verify", "--help"}) {
    const fs::path written = path(std::string("out-") + (command + (command[0] == '-' ? 2 : 0)));
    FILE* out = std::fopen(written.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const RunResult result = run_on_stream(command, out);
    EXPECT_EQ(result.exit_status, 0) << command;
    EXPECT_EQ(result.err, "") << command;
    EXPECT_GT(fs::file_size(written), 0u) << command;
  }
}

// The output's writer thread hands the output on in blocks of its own while the command goes
// on: with it and without it (VLDSTRC_FORCE_WRITE=plain) every command writes the same bytes,
// and a device that fails some blocks in gives the same message, exit status and bytes written.
TEST_F(VldstrProgram, TheOutputWriterChangesNoByteAndNoFailure) {
  // Some 1.4 to 3 MiB of output for each command, many of the writer's blocks.
  std::string source;
  for (int i = 0; i < 60000; ++i) {
    source += "String " + std::to_string(i) + (i % 3 == 0 ? " \\v\\x01\r\n" : " of the menu\r\n");
  }
  std::vector<uint8_t> table;
  ASSERT_EQ(compile_in_memory(std::vector<uint8_t>(source.begin(), source.end()), &table).status,
            CompileStatus::kOk);
  write_bytes(path(kSourceName), std::vector<uint8_t>(source.begin(), source.end()));
  write_bytes(path(kTableName), table);
  const std::vector<std::vector<std::string>> kCommands = {
      {"list"}, {"decompile"}, {"check"}, {"check", "--format=json"}};
  RunOptions piped;
  RunOptions limited;  // fails in the middle of the writer's third block
  limited.stdout_path = path("limited").string();
  limited.file_size_limit = 700000;
  RunOptions full_device;
  full_device.stdout_path = "/dev/full";
  const struct {
    const char* comment;
    RunOptions options;
  } kDevices[] = {{"a pipe", piped}, {"beyond the file size limit", limited},
                  {"a full device", full_device}};
  for (const auto& device : kDevices) {
#ifdef _WIN32
    if (!device.options.stdout_path.empty()) continue;
#endif
    for (const std::vector<std::string>& command : kCommands) {
      const std::string name = std::string(device.comment) + ", " + command.back();
      RunOptions plain = device.options;
      plain.environment.push_back("VLDSTRC_FORCE_WRITE=plain");
      const RunResult written_plainly = run_vldstr_program(dir(), command, plain);
      const bool limit = device.options.file_size_limit != kNoLimit;
      const uint64_t plain_size = limit ? fs::file_size(path("limited")) : 0;
      const RunResult threaded = run_vldstr_program(dir(), command, device.options);
      EXPECT_EQ(threaded.exit_status, written_plainly.exit_status) << name;
      EXPECT_EQ(threaded.err, written_plainly.err) << name;
      EXPECT_TRUE(threaded.out == written_plainly.out) << name;
      if (limit) {
        EXPECT_EQ(threaded.exit_status, 2) << name;
        EXPECT_EQ(plain_size, 700000u) << name;
        EXPECT_EQ(fs::file_size(path("limited")), 700000u) << name;
      } else if (device.options.stdout_path.empty()) {
        EXPECT_GT(threaded.out.size(), 1000000u) << name;
      }
    }
  }
}

// The write calls this process has made so far, where the system counts them (Linux's
// /proc/self/io), or -1. Not under Windows, where wine's own calls would count.
long long write_calls_made() {
#ifdef _WIN32
  return -1;
#endif
  FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return -1;
  long long count = -1;
  char key[32];
  long long value = 0;
  while (std::fscanf(io, "%31s %lld", key, &value) == 2) {
    if (std::string(key) == "syscw:") count = value;
  }
  std::fclose(io);
  return count;
}

// Once a write has failed, list and check stop instead of trying every further line on a
// device that takes nothing: an unbuffered output on a full device, whose every write is one
// call of the system's.
TEST_F(VldstrProgram, CommandsStopWritingAtTheFirstFailure) {
  if (write_calls_made() < 0) GTEST_SKIP() << "no count of write calls on this system";
  std::string source;
  for (int i = 0; i < 100000; ++i) source += "String " + std::to_string(i) + " \\v\r\n";
  std::vector<uint8_t> table;
  ASSERT_EQ(compile_in_memory(std::vector<uint8_t>(source.begin(), source.end()), &table).status,
            CompileStatus::kOk);
  write_bytes(path(kSourceName), std::vector<uint8_t>(source.begin(), source.end()));
  write_bytes(path(kTableName), table);
  for (const char* command : {"list", "check"}) {
    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    const long long before = write_calls_made();
    const RunResult result = run_on_stream(command, full);
    const long long made = write_calls_made() - before;
    EXPECT_EQ(result.exit_status, 2) << command;
    // The output's failed write and the one that closes it; the message may take one or two
    // more where standard error is captured in a file. Going on would take dozens.
    EXPECT_LE(made, 4) << command << ": writes tried";
  }
}

// Usage errors and files that cannot be opened; the usage text itself, and every --help and
// --version, stand as golden files.
TEST_F(VldstrProgram, UsageErrorsAndMissingFilesExitWithTwo) {
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } kCases[] = {
      {{"frobnicate"}, "vldstr: unknown command 'frobnicate'\nTry 'vldstr --help'.\n"},
      {{"--frobnicate"}, "vldstr: unknown option '--frobnicate'\nTry 'vldstr --help'.\n"},
      {{"list", "-x"}, "vldstr: unknown option '-x'\nTry 'vldstr --help'.\n"},
      {{"list", "A", "B"}, "vldstr: too many files for 'list'\nTry 'vldstr --help'.\n"},
      {{"verify", "A", "B", "C"}, "vldstr: too many files for 'verify'\nTry 'vldstr --help'.\n"},
      {{"check"}, "vldstr: cannot open VLDDLL.STR: No such file or directory\n"},
      {{"stats", "--", "-missing"}, "vldstr: cannot open -missing: No such file or directory\n"},
  };
  for (const auto& c : kCases) {
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.exit_status, 2) << c.arguments[0];
    EXPECT_EQ(result.out, "") << c.arguments[0];
    EXPECT_EQ(result.err, c.err) << c.arguments[0];
  }
}

// Every command answers --version with the program's one version line.
TEST_F(VldstrProgram, EveryCommandHasTheProgramsVersion) {
  const RunResult version = run({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  for (const char* command : {"check", "list", "stats", "decompile", "verify"}) {
    const RunResult command_version = run({command, "--version"});
    EXPECT_EQ(command_version.exit_status, 0) << command;
    EXPECT_EQ(command_version.out, version.out) << command;
  }
}

}  // namespace
