// vldstr as a program: the check golden files, damaged tables for list and verify, usage,
// output that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "memory_stream.h"
#include "product.h"
#include "source_reader.h"
#include "string_table.h"
#include "table_compiler.h"
#include "vldstr.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

struct Outcome {
  std::string out;
  std::string err;
  int status;
};

// Runs vldstr with `arguments` (shell words) in `directory`.
Outcome run_vldstr(const fs::path& directory, const std::string& arguments,
                   const fs::path& scratch) {
  const fs::path out = scratch / "stdout";
  const fs::path err = scratch / "stderr";
  const std::string command = "cd '" + directory.string() + "' && '" VLDSTR_PROGRAM "' " +
                              arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  return Outcome{read_text(out), read_text(err), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

// Where a run of the program sends its standard output.
struct OutputTarget {
  std::string path;                        // opened for writing; "" runs with fd 1 closed
  rlim_t file_size_limit = RLIM_INFINITY;  // RLIMIT_FSIZE, with SIGXFSZ at its default action
};

// Runs vldstr with `args` in `directory`, its standard output on `target` and its standard
// error on a pipe, which no file size limit applies to; `out` of the outcome stays empty, and a
// program ended by signal N gets status 128 + N.
Outcome run_vldstr_into(const fs::path& directory, const std::vector<std::string>& args,
                        const OutputTarget& target) {
  std::vector<std::string> words{VLDSTR_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  int err_pipe[2];
  if (::pipe(err_pipe) != 0) return Outcome{"", "pipe failed", -1};
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::dup2(err_pipe[1], 2) < 0 || ::chdir(directory.c_str()) != 0) ::_exit(124);
    ::close(err_pipe[0]);
    ::close(err_pipe[1]);
    if (target.path.empty()) {
      ::close(1);
    } else {
      const int out_fd = ::open(target.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (out_fd < 0 || ::dup2(out_fd, 1) < 0) ::_exit(125);
    }
    ::signal(SIGXFSZ, SIG_DFL);
    const struct rlimit limit = {target.file_size_limit, target.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  std::string err;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(err_pipe[0], buffer, sizeof buffer)) > 0) {
    err.append(buffer, static_cast<size_t>(got));
  }
  ::close(err_pipe[0]);
  int raw = 0;
  if (pid < 0 || ::waitpid(pid, &raw, 0) != pid) return Outcome{"", "fork or wait failed", -1};
  return Outcome{"", err, WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw)};
}

// Runs vldstr in this process on `out`, which it closes, with standard error caught.
Outcome run_vldstr_on(const std::vector<std::string>& args, FILE* out) {
  std::vector<std::string> words{"vldstr"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  MemoryTable err;
  FILE* err_stream = open_memory_table(&err);
  const int status =
      run_vldstr_and_close(static_cast<int>(words.size()), argv.data(), out, err_stream);
  std::fclose(err_stream);
  return Outcome{"", bytes_of(err.bytes), status};
}

class VldstrProgram : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "vldstr_test_XXXXXX";
    ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome run(const std::string& arguments) { return run_vldstr(dir_, arguments, dir_); }

  // A source of 992 strings, the first three of them with text, and its table.
  void write_source_and_table() {
    std::string source = "Delete\\t%s?\r\n\r\nCaf\\xE9\r\n";
    for (int i = 3; i < 992; ++i) source += "String " + std::to_string(i) + "\r\n";
    source_.assign(source.begin(), source.end());
    ASSERT_EQ(compile_in_memory(source_, &table_).status, CompileStatus::kOk);
    write_bytes(dir_ / kSourceName, source_);
    write_bytes(dir_ / kTableName, table_);
  }

  fs::path dir_;
  std::vector<uint8_t> source_;
  std::vector<uint8_t> table_;
};

// Each directory under golden/check holds a VLDDLL.STR, the output of `vldstr check` on it and
// its exit status. VLDSTR_UPDATE_GOLDEN=1 rewrites the expected files.
TEST_F(VldstrProgram, CheckMatchesItsGoldenFiles) {
  const fs::path golden = fs::path(VLDSTR_GOLDEN_DIR) / "check";
  int cases = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(golden)) {
    const Outcome result = run_vldstr(entry.path(), "check", dir_);
    if (std::getenv("VLDSTR_UPDATE_GOLDEN") != nullptr) {
      std::ofstream(entry.path() / "expected_output", std::ios::binary) << result.out;
      std::ofstream(entry.path() / "expected_status") << result.status << "\n";
    }
    EXPECT_EQ(result.out, read_text(entry.path() / "expected_output")) << entry.path();
    EXPECT_EQ(std::to_string(result.status) + "\n", read_text(entry.path() / "expected_status"))
        << entry.path();
    EXPECT_EQ(result.err, "");
    ++cases;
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
    write_bytes(dir_ / kTableName, damaged);
    const std::string damage_line = "vldstr: VLDRES.STR: damaged: " + c.message + "\n";
    const Outcome list = run("list");
    EXPECT_EQ(list.status, 1) << c.comment;
    EXPECT_EQ(list.out, "") << c.comment;
    EXPECT_EQ(list.err, damage_line) << c.comment;
    for (const char* command : {"stats", "decompile"}) {
      const Outcome other = run(command);
      EXPECT_EQ(other.status, 1) << c.comment << ", " << command;
      EXPECT_EQ(other.out, "") << c.comment << ", " << command;
      EXPECT_EQ(other.err, damage_line) << c.comment << ", " << command;
    }
    const Outcome verify = run("verify");
    EXPECT_EQ(verify.status, 1) << c.comment;
    EXPECT_EQ(verify.err, damage_line + (c.verify.empty() ? "" : "vldstr: " + c.verify + "\n"))
        << c.comment;
  }
}

TEST_F(VldstrProgram, ListPrintsEachStringWithItsPlace) {
  write_source_and_table();
  const Outcome result = run("list");
  EXPECT_EQ(result.status, 0);
  const std::string head =
      "   0      12    10 \"Delete\\t%s?\"\n"
      "   1      23     0 \"\"\n"
      "   2      24     4 \"Caf\\xE9\"\n";
  EXPECT_EQ(result.out.substr(0, head.size()), head);
  EXPECT_NE(result.out.find("\n 991 "), std::string::npos);
}

TEST_F(VldstrProgram, StatsSumsUpTheTable) {
  write_source_and_table();
  const Outcome result = run("stats");
  EXPECT_EQ(result.status, 0);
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
  const Outcome same = run("verify");
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "VLDRES.STR matches VLDDLL.STR (992 strings)\n");
  std::vector<uint8_t> edited = table_;
  edited[edited.size() - 3] = 'X';  // "String 991" becomes "String 9X1"
  write_bytes(dir_ / kTableName, edited);
  const Outcome different = run("verify");
  EXPECT_EQ(different.status, 1);
  EXPECT_EQ(different.err,
            "vldstr: VLDRES.STR first differs in string 991 (VLDDLL.STR:992), "
            "at offset " +
                std::to_string(edited.size() - 3) +
                ": the source gives \"String 991\", the table has \"String 9X1\"\n");
  write_bytes(dir_ / "SHORT.STR", std::vector<uint8_t>(991, '\n'));
  const Outcome refused = run("verify SHORT.STR");
  EXPECT_EQ(refused.status, 1);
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
    write_bytes(dir_ / kTableName, edited);
    const Outcome result = run("verify");
    EXPECT_EQ(result.status, 1) << c.comment;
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
    std::string arguments;
    std::string line;  // a line of standard output or standard error, without its LF
  } kCases[] = {
      {"ONE.STR",
       {0},
       "list ONE.STR",
       "vldstr: ONE.STR: damaged: truncated: 1 byte, shorter than the 12-byte header"},
      {"ONE.STR",
       {1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 4, 0},
       "list ONE.STR",
       "vldstr: ONE.STR: damaged: truncated: the header gives 1 byte of strings, the file holds 0"},
      {"ONE.STR", one_string_counted, "stats ONE.STR",
       "vldstr: ONE.STR: damaged: the header counts 1 string, fewer than the 992 a table holds"},
      {"ONE.STR", table_of_short_strings, "stats ONE.STR",
       "longest string  0, 1 byte, at offset 12"},
      {"ONE.STR", table_too_long, "decompile ONE.STR",
       "vldstr: ONE.STR: 1 string, string 0, is too long for any source line: the compiler "
       "cannot have written it, and its line will be split"},
      {"ONE.STR",
       {'x', '\n'},
       "verify ONE.STR",
       "vldstr: ONE.STR: the compiler refuses it: 1 string, fewer than 992"},
      {"ONE.STR",
       {'x', '\n'},
       "check ONE.STR",
       "ONE.STR: warning: 1 string, fewer than the 992 of version 3.4: the compiler refuses the "
       "file"},
      {"ONE.STR", {'x', '\n'}, "check ONE.STR", "ONE.STR: 1 string, 1 warning, 0 notes"},
      {"ONE.STR", std::vector<uint8_t>(dropped_byte.begin(), dropped_byte.end()), "check ONE.STR",
       "ONE.STR:1:2: warning: NUL byte: the compiler ends the string here and drops the other 1 "
       "byte of the line"},
  };
  for (const auto& c : kCases) {
    write_bytes(dir_ / c.file, c.bytes);
    const Outcome result = run(c.arguments);
    const std::string both = "\n" + result.out + result.err;
    EXPECT_NE(both.find("\n" + c.line + "\n"), std::string::npos)
        << c.arguments << "\n"
        << result.out.substr(0, 200) << result.err;
  }
}

// What verify compiles in memory is what vldstrc writes to disk, for the product's source and
// for the source decompiled from its table.
TEST_F(VldstrProgram, VerifyAcceptsWhatTheCompilerWrote) {
  fs::copy_file(VLDSTRC_EXAMPLE, dir_ / kSourceName);
  const std::string compile = "cd '" + dir_.string() + "' && '" VLDSTRC_PROGRAM "' >/dev/null";
  ASSERT_EQ(std::system(compile.c_str()), 0);
  EXPECT_EQ(run("verify").status, 0);
  const Outcome decompiled = run("decompile");
  ASSERT_EQ(decompiled.status, 0);
  write_bytes(dir_ / "REBUILT.STR",
              std::vector<uint8_t>(decompiled.out.begin(), decompiled.out.end()));
  const Outcome again = run("verify REBUILT.STR");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "VLDRES.STR matches REBUILT.STR (992 strings)\n");
}

TEST_F(VldstrProgram, DecompileSaysWhenAStringHeldANulByte) {
  write_source_and_table();
  std::vector<uint8_t> source = source_;
  source.insert(source.begin(), {'a', '\\', '0', 'b'});
  std::vector<uint8_t> table;
  ASSERT_EQ(compile_in_memory(source, &table).status, CompileStatus::kOk);
  write_bytes(dir_ / kTableName, table);
  const Outcome result = run("decompile");
  EXPECT_EQ(result.status, 1);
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
  const Outcome list = run("list");
  EXPECT_EQ(list.status, 0);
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
  write_source_and_table();
  const std::string source = "S\x1B[2J.STR";
  const std::string source_shown = "'S'$'\\033''[2J.STR'";
  const std::string table = "T\nvldstr: VLDRES.STR matches VLDDLL.STR (992 strings)";
  const std::string table_shown = "'T'$'\\n''vldstr: VLDRES.STR matches VLDDLL.STR (992 strings)'";
  const std::string cut = "C\t.STR";
  const std::string cut_shown = "'C'$'\\t''.STR'";
  write_bytes(dir_ / source, source_);
  write_bytes(dir_ / table, table_);
  write_bytes(dir_ / cut, std::vector<uint8_t>(table_.begin(), table_.end() - 1));
  const std::string size = std::to_string(table_.size());
  const struct {
    std::string arguments;
    std::string out;  // the first line of standard output, without its LF
    std::string err;
    int status;
  } kCases[] = {
      {"check '" + source + "'", source_shown + ": 992 strings, 0 warnings, 0 notes", "", 0},
      {"stats '" + table + "'", "table           " + table_shown + ", " + size + " bytes", "", 0},
      {"verify '" + source + "' '" + table + "'",
       table_shown + " matches " + source_shown + " (992 strings)", "", 0},
      {"list '" + cut + "'", "",
       "vldstr: " + cut_shown + ": damaged: truncated: the header gives " +
           std::to_string(table_.size() - kHeaderSize) + " bytes of strings, the file holds " +
           std::to_string(table_.size() - kHeaderSize - 1) + "\n",
       1},
      {"decompile 'no\nsuch'", "",
       "vldstr: cannot open 'no'$'\\n''such': No such file or directory\n", 2},
      {"'x\ny'", "", "vldstr: unknown command 'x'$'\\n''y'\nTry 'vldstr --help'.\n", 2},
      {"list '-\x7F'", "", "vldstr: unknown option '-'$'\\177'\nTry 'vldstr --help'.\n", 2},
  };
  for (const auto& c : kCases) {
    const Outcome result = run(c.arguments);
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), c.out) << c.arguments;
    EXPECT_EQ(result.err, c.err) << c.arguments;
    EXPECT_EQ(result.status, c.status) << c.arguments;
  }
}

// Every command's output, however short, on every kind of failing device: a message that
// names the cause and exit status 2, never success.
TEST_F(VldstrProgram, OutputThatCannotBeWrittenFailsEveryCommand) {
  write_source_and_table();
  const std::vector<std::vector<std::string>> kCommands = {
      {"check"},  {"list"},      {"stats"},          {"decompile"},           {"verify"},
      {"--help"}, {"--version"}, {"list", "--help"}, {"verify", "--version"},
  };
  const struct {
    const char* comment;
    OutputTarget target;
    const char* cause;
  } kDevices[] = {
      {"a full device", {"/dev/full"}, "No space left on device"},
      {"standard output closed", {""}, "Bad file descriptor"},
      {"beyond the file size limit", {(dir_ / "limited").string(), 0}, "File too large"},
  };
  for (const auto& device : kDevices) {
    for (const std::vector<std::string>& command : kCommands) {
      const Outcome result = run_vldstr_into(dir_, command, device.target);
      EXPECT_EQ(result.status, 2) << device.comment << ", " << command[0];
      EXPECT_EQ(result.err, "vldstr: cannot write the output: " + std::string(device.cause) + "\n")
          << device.comment << ", " << command[0];
    }
  }
}

// On a device with room for 8 KiB, or under a file size limit of 8 KiB, the commands write
// what fits and fail; the output does not pass for whole.
TEST_F(VldstrProgram, OutputCutShortIsAFailure) {
  write_source_and_table();
  const std::string table = (dir_ / kTableName).string();
  const std::string source = (dir_ / kSourceName).string();
  for (const char* command : {"decompile", "list"}) {
    MemoryTable device;
    device.capacity = 8192;
    const Outcome in_memory = run_vldstr_on({command, table}, open_memory_table(&device));
    EXPECT_EQ(in_memory.status, 2) << command;
    EXPECT_EQ(in_memory.err, "vldstr: cannot write the output: No space left on device\n")
        << command;
    EXPECT_EQ(device.bytes.size(), 8192u) << command;

    const fs::path limited = dir_ / "limited";
    const Outcome on_disk = run_vldstr_into(dir_, {command}, {limited.string(), 8192});
    EXPECT_EQ(on_disk.status, 2) << command;
    EXPECT_EQ(on_disk.err, "vldstr: cannot write the output: File too large\n") << command;
    EXPECT_EQ(fs::file_size(limited), 8192u) << command;
  }
  // With room enough the same runs succeed, and the output is closed: nothing more can go in.
  for (const std::vector<std::string>& command : {std::vector<std::string>{"decompile", table},
                                                  {"list", table},
                                                  {"stats", table},
                                                  {"check", source},
                                                  {"verify", source, table},
                                                  {"--help"}}) {
    MemoryTable device;
    const Outcome result = run_vldstr_on(command, open_memory_table(&device));
    EXPECT_EQ(result.status, 0) << command[0];
    EXPECT_EQ(result.err, "") << command[0];
    EXPECT_FALSE(device.bytes.empty()) << command[0];
  }
}

// Once a write has failed, list and check stop instead of trying every further line on a
// device that takes nothing.
TEST_F(VldstrProgram, CommandsStopWritingAtTheFirstFailure) {
  std::string source;
  for (int i = 0; i < 100000; ++i) source += "String " + std::to_string(i) + " \\v\r\n";
  std::vector<uint8_t> table;
  ASSERT_EQ(compile_in_memory(std::vector<uint8_t>(source.begin(), source.end()), &table).status,
            CompileStatus::kOk);
  write_bytes(dir_ / kSourceName, std::vector<uint8_t>(source.begin(), source.end()));
  write_bytes(dir_ / kTableName, table);
  for (const char* command : {"list", "check"}) {
    const char* file = std::string(command) == "list" ? kTableName : kSourceName;
    MemoryTable device;
    device.capacity = 0;
    device.writes_allowed = 1000;
    const Outcome result =
        run_vldstr_on({command, (dir_ / file).string()}, open_memory_table(&device));
    EXPECT_EQ(result.status, 2) << command;
    EXPECT_LE(1000 - device.writes_allowed, 2u) << command << ": writes tried";
  }
}

TEST_F(VldstrProgram, UsageErrorsAndMissingFilesExitWithTwo) {
  const struct {
    const char* arguments;
    std::string err;
  } kCases[] = {
      {"", ""},  // the usage text
      {"frobnicate", "vldstr: unknown command 'frobnicate'\nTry 'vldstr --help'.\n"},
      {"--frobnicate", "vldstr: unknown option '--frobnicate'\nTry 'vldstr --help'.\n"},
      {"list -x", "vldstr: unknown option '-x'\nTry 'vldstr --help'.\n"},
      {"list A B", "vldstr: too many files for 'list'\nTry 'vldstr --help'.\n"},
      {"verify A B C", "vldstr: too many files for 'verify'\nTry 'vldstr --help'.\n"},
      {"check", "vldstr: cannot open VLDDLL.STR: No such file or directory\n"},
      {"stats -- -missing", "vldstr: cannot open -missing: No such file or directory\n"},
  };
  for (const auto& c : kCases) {
    const Outcome result = run(c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments;
    EXPECT_EQ(result.out, "") << c.arguments;
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, c.err) << c.arguments;
    }
  }
}

TEST_F(VldstrProgram, EveryCommandHasHelpAndVersion) {
  const Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
  const Outcome version = run("--version");
  EXPECT_EQ(version.status, 0);
  for (const char* command : {"check", "list", "stats", "decompile", "verify"}) {
    const Outcome command_help = run(std::string(command) + " --help");
    EXPECT_EQ(command_help.status, 0) << command;
    EXPECT_EQ(command_help.out.find("Usage: vldstr " + std::string(command)), 0u) << command;
    EXPECT_NE(command_help.out.find("Exit status:"), std::string::npos) << command;
    const Outcome command_version = run(std::string(command) + " --version");
    EXPECT_EQ(command_version.out, version.out) << command;
  }
}

}  // namespace
