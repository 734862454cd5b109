// Names with control bytes must come out as GNU tools print them, and read back in a shell as
// the very same name; every other name must stay as it is.
#include "shell_quote.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

TEST(QuoteName, QuotesOnlyNamesWithControlBytes) {
  const struct {
    std::string name;
    std::string shown;  // as `ls --quoting-style=shell-escape-always` shows it
  } kCases[] = {
      {"VLDRES.STR", "VLDRES.STR"},
      {"", ""},
      {"it's a \\ \"name\" $HOME *", "it's a \\ \"name\" $HOME *"},
      {"caf\xC3\xA9 \xE9", "caf\xC3\xA9 \xE9"},
      {"a\nb", "'a'$'\\n''b'"},
      {"\nb", "''$'\\n''b'"},
      {"a\n", "'a'$'\\n'"},
      {"a\n\tb", "'a'$'\\n\\t''b'"},
      {"\r\n", "''$'\\r\\n'"},
      {"\a\b\f\v", "''$'\\a\\b\\f\\v'"},
      {"a\x1B[31m", "'a'$'\\033''[31m'"},
      {"\x01", "''$'\\001'"},
      {"x\x7Fy", "'x'$'\\177''y'"},
      {"a\\b\n", "'a\\b'$'\\n'"},
      {"a b\n", "'a b'$'\\n'"},
      {"\xC3\xA9\n", "'\xC3\xA9'$'\\n'"},
      {"\n'", "''$'\\n'\\'''"},
      {"'\n", "''\\'''$'\\n'"},
      {"VLDRES.STR\nvldstr: VLDRES.STR matches VLDDLL.STR",
       "'VLDRES.STR'$'\\n''vldstr: VLDRES.STR matches VLDDLL.STR'"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(quote_name(c.name.c_str()), c.shown) << c.name;
  }
}

TEST(QuoteName, ArgumentsStayInPlainQuotesWithoutControlBytes) {
  EXPECT_EQ(quote_argument("--frobnicate"), "'--frobnicate'");
  EXPECT_EQ(quote_argument(""), "''");
  EXPECT_EQ(quote_argument("-\n"), "'-'$'\\n'");
}

// bash, which reads $'...', turns the quoted text back into the bytes it came from.
TEST(QuoteName, ReadsBackInAShell) {
#ifdef _WIN32
  GTEST_SKIP() << "no POSIX shell on Windows";
#else
  if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
  std::string every_byte;
  for (int byte = 1; byte < 0x100; ++byte) every_byte += static_cast<char>(byte);
  const std::string script = testing::TempDir() + "shell_quote_test.sh";
  for (const std::string& text : {every_byte, std::string("'\n'\n''x\x7F'")}) {
    std::ofstream(script, std::ios::binary) << "printf %s " << shell_quote(text.c_str()) << "\n";
    FILE* shell = ::popen(("/bin/bash " + script).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string back;
    char buffer[512];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, shell)) > 0) back.append(buffer, got);
    EXPECT_EQ(::pclose(shell), 0);
    EXPECT_EQ(back, text);
  }
  std::remove(script.c_str());
#endif
}

}  // namespace
