// The manual pages against the programs: every option that vldstr's help names is in its man
// page, and both pages carry the version that vldstr --version prints, the project's one.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "run_program.h"
#include "scratch_dir.h"

namespace {

std::string man_page(const char* name) { return read_file(std::string(VLDSTRC_MAN_DIR) + "/" + name); }

// The page's text as a reader sees it, near enough to find an option in: "\-" is "-", and the
// font escapes (\fB, \fI, \fR, \fP) are gone.
std::string readable(const std::string& roff) {
  std::string text;
  for (size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] == '\\' && i + 1 < roff.size() && roff[i + 1] == '-') {
      text.push_back('-');
      ++i;
    } else if (roff[i] == '\\' && i + 2 < roff.size() && roff[i + 1] == 'f') {
      i += 2;
    } else {
      text.push_back(roff[i]);
    }
  }
  return text;
}

bool is_word_byte(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_'; }

// The options a help text names: "--word" and "-x", each standing alone (not inside a word such
// as "e-mail" or "zh_CN"), "--" by itself left out.
std::set<std::string> options_named(const std::string& help) {
  std::set<std::string> options;
  for (size_t i = 0; i < help.size(); ++i) {
    if (help[i] != '-' || (i > 0 && is_word_byte(help[i - 1]))) continue;
    const size_t name = help.compare(i, 2, "--") == 0 ? i + 2 : i + 1;
    size_t end = name;
    while (end < help.size() && is_word_byte(help[end])) ++end;
    if (end == name || std::isalpha(static_cast<unsigned char>(help[name])) == 0) continue;
    // A single dash takes one letter: "-q", not "-quiet".
    if (name == i + 1 && end != name + 1) continue;
    options.insert(help.substr(i, end - i));
    i = end;
  }
  return options;
}

// Whether `option` stands in `text` as a whole, not as the start of a longer one.
bool names_option(const std::string& text, const std::string& option) {
  for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
    const bool starts = at == 0 || !is_word_byte(text[at - 1]);
    const size_t behind = at + option.size();
    const bool ends = behind == text.size() || !is_word_byte(text[behind]);
    if (starts && ends) return true;
  }
  return false;
}

// The commands of the usage text: the first word of each line of its "Commands:" list.
std::vector<std::string> commands_of(const std::string& usage) {
  std::vector<std::string> commands;
  const size_t list = usage.find("Commands:\n");
  if (list == std::string::npos) return commands;
  size_t line = list + 10;
  while (line < usage.size() && usage[line] != '\n') {
    const size_t end = usage.find('\n', line);
    const std::string text = usage.substr(line, end - line);
    if (text.size() > 2 && text.compare(0, 2, "  ") == 0 && std::islower(static_cast<unsigned char>(text[2]))) {
      std::string name;
      for (size_t i = 2; i < text.size() && std::islower(static_cast<unsigned char>(text[i])); ++i) name += text[i];
      if (commands.empty() || commands.back() != name) commands.push_back(name);
    }
    line = end == std::string::npos ? usage.size() : end + 1;
  }
  return commands;
}

TEST(ManPage, NamesEveryOptionThatTheHelpNames) {
  const std::string page = readable(man_page("vldstr.1"));
  const RunResult usage = run_vldstr_in_process({"--help"});
  ASSERT_EQ(usage.exit_status, 0);
  const std::vector<std::string> commands = commands_of(usage.out);
  // The list is read, not restated: it must have found the commands there are.
  ASSERT_GE(commands.size(), 7u) << usage.out;

  std::vector<std::pair<std::string, std::string>> helps = {{"vldstr --help", usage.out}};
  for (const std::string& command : commands) {
    const RunResult help = run_vldstr_in_process({command, "--help"});
    ASSERT_EQ(help.exit_status, 0) << command;
    helps.emplace_back("vldstr " + command + " --help", help.out);
  }
  size_t options_checked = 0;
  for (const auto& help : helps) {
    for (const std::string& option : options_named(help.second)) {
      ++options_checked;
      EXPECT_TRUE(names_option(page, option)) << help.first << " names " << option << ", man/vldstr.1 does not";
    }
  }
  EXPECT_GT(options_checked, 20u);
}

// The reading of options and of the page, on texts that show each way it could go wrong.
TEST(ManPage, OptionsAreReadWholeFromHelpAndPage) {
  EXPECT_EQ(options_named("  --only CHECKS   run only these; -q quiet; --format=json, e-mail, zh_CN, -- ends, -5"),
            (std::set<std::string>{"--only", "-q", "--format"}));
  EXPECT_EQ(options_named("[--encoding NAME] (--use-fuzzy) -quiet"),
            (std::set<std::string>{"--encoding", "--use-fuzzy"}));
  const std::string page = readable(".B \\-\\-only\nuse \\fB\\-q\\fR here\n.BR \\-\\-accept\\-list ,\n");
  EXPECT_TRUE(names_option(page, "--only"));
  EXPECT_TRUE(names_option(page, "-q"));
  EXPECT_TRUE(names_option(page, "--accept-list"));
  EXPECT_FALSE(names_option(page, "--accept"));
  EXPECT_FALSE(names_option(page, "--on"));
}

// Both pages' title lines name the program and the version --version prints.
TEST(ManPage, CarriesTheProgramsVersion) {
  const RunResult version = run_vldstr_in_process({"--version"});
  ASSERT_EQ(version.exit_status, 0);
  const std::string expected = std::string("vldstr ") + VLDSTRC_VERSION + ",";
  ASSERT_EQ(version.out.compare(0, expected.size(), expected), 0) << version.out;
  for (const char* name : {"vldstr", "vldstrc"}) {
    const std::string page = man_page((std::string(name) + ".1").c_str());
    const size_t title = page.find(".TH ");
    ASSERT_NE(title, std::string::npos) << name;
    const std::string line = page.substr(title, page.find('\n', title) - title);
    EXPECT_NE(line.find(std::string("\"") + name + " " + VLDSTRC_VERSION + "\""), std::string::npos)
        << name << ".1: " << line;
  }
}

}  // namespace
