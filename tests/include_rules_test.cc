// The layers' rule, written once: which folders of src/ each folder may include, and that a
// folder's detail/ headers stay inside it. Every quoted include of src/, tests/ and fuzz/ is
// checked against it, so that an include that runs upwards, sideways or into another layer's
// internals fails here with its file and line, whatever the build's link order lets through.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What each folder of src/ may include besides itself, as docs/design.md lists it: the layers
// below it that it builds on, and the platform, which every layer may include.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"platform", {}},
    {"format", {"platform"}},
    {"paths", {"format", "platform"}},
    {"encoding", {"format", "platform"}},
    {"table", {"paths", "encoding", "format", "platform"}},
    {"translation", {"table", "encoding", "format", "platform"}},
    // The compiler links no translation code, and neither program the other's.
    {"compiler", {"table", "paths", "format", "platform"}},
    {"toolkit", {"translation", "table", "encoding", "paths", "format", "platform"}},
};

// The test code that tests a layer's internals themselves, and so includes its detail/ headers:
// the source reader's cursor, exercised directly against a plain reference.
const std::set<std::string> kMayIncludeDetail = {
    "tests/source_reader_test.cc",
    "fuzz/source_reader_fuzzer.cc",
};

// Headers the build generates for the tests, found in its own tree.
const std::set<std::string> kGenerated = {"test_emulator.h"};

struct Header {
  std::string folder;  // "table", "tests", "tests/support", "fuzz"
  std::string path;    // from the project root
  bool detail = false;
};

struct Include {
  std::string file;  // from the project root
  int line = 0;
  std::string name;
};

std::string project_path(const fs::path& path, const fs::path& root) {
  return path.lexically_relative(root).generic_string();
}

bool is_source(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".h" || extension == ".cc";
}

std::vector<fs::path> sources_under(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && is_source(entry.path())) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The folder a file of the project belongs to, for the rule: a layer of src/, or tests/support,
// tests or fuzz.
std::string folder_of(const std::string& path) {
  const size_t slash = path.find('/');
  const std::string top = path.substr(0, slash);
  if (top == "src") {
    const size_t next = path.find('/', slash + 1);
    return path.substr(slash + 1, next - slash - 1);
  }
  if (top == "tests" && path.compare(0, 14, "tests/support/") == 0) return "tests/support";
  return top;
}

std::vector<Include> includes_of(const fs::path& file, const fs::path& root) {
  static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> found;
  std::ifstream in(file);
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    std::smatch match;
    if (std::regex_search(text, match, quoted)) {
      found.push_back(Include{project_path(file, root), line, match[1].str()});
    }
  }
  return found;
}

class IncludeRules : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(VLDSTRC_SOURCE_DIR);
    std::error_code error;
    if (!fs::is_directory(root_ / "src", error)) {
      GTEST_SKIP() << "the source tree is not where the build saw it: " << root_.string();
    }
    for (const char* top : {"src", "tests", "fuzz"}) {
      for (const fs::path& file : sources_under(root_ / top)) files_.push_back(file);
    }
    // Where each quoted name can be found: the include directories of the build, one per
    // layer of src/, tests/, tests/support/ and fuzz/.
    for (const fs::path& file : files_) {
      const std::string path = project_path(file, root_);
      if (file.extension() != ".h") continue;
      const std::string folder = folder_of(path);
      const fs::path base =
          path.compare(0, 4, "src/") == 0 ? root_ / "src" / folder : root_ / folder;
      const std::string name = project_path(file, base);
      headers_[name].push_back(
          Header{folder, path,
                 name.compare(0, 7, "detail/") == 0 || name.find("/detail/") != std::string::npos});
    }
  }

  // The header that `include` names: beside the file that includes it first, as the compiler
  // looks, then through the include directories. Empty when it names none or more than one.
  std::vector<Header> resolve(const Include& include) const {
    const fs::path beside = (root_ / include.file).parent_path() / include.name;
    std::error_code error;
    if (fs::is_regular_file(beside, error)) {
      const std::string path = project_path(beside.lexically_normal(), root_);
      const auto named = headers_.find(include.name);
      if (named != headers_.end()) {
        for (const Header& header : named->second) {
          if (header.path == path) return {header};
        }
      }
      // A header found beside its includer in a folder of its own (paths/generic/).
      return {Header{folder_of(path), path, path.find("/detail/") != std::string::npos}};
    }
    const auto named = headers_.find(include.name);
    return named == headers_.end() ? std::vector<Header>() : named->second;
  }

  fs::path root_;
  std::vector<fs::path> files_;
  std::map<std::string, std::vector<Header>> headers_;
};

// Why `include` breaks the rule, or "" when it keeps it.
std::string breach(const Include& include, const std::vector<Header>& found) {
  if (found.empty()) {
    return kGenerated.count(include.name) != 0 ? "" : "names no header of the project";
  }
  if (found.size() > 1) return "names headers in more than one folder";
  const Header& header = found.front();
  const std::string from = folder_of(include.file);
  const bool test_code = from == "tests" || from == "tests/support" || from == "fuzz";
  if (header.detail && header.folder != from && kMayIncludeDetail.count(include.file) == 0) {
    return "reaches into the internals of src/" + header.folder;
  }
  if (header.folder == from) return "";
  if (test_code) {
    // Test code may include every layer and the tests' support; the tests' own headers only
    // from the tests, and the fuzz targets' only from those.
    if (kMayInclude.count(header.folder) != 0 || header.folder == "tests/support") return "";
    return "includes test code of " + header.folder;
  }
  const auto allowed = kMayInclude.find(from);
  if (allowed == kMayInclude.end()) return "comes from a folder the rule does not know";
  if (allowed->second.count(header.folder) != 0) return "";
  return "runs from src/" + from + " to src/" + header.folder;
}

TEST_F(IncludeRules, EveryIncludeKeepsToTheLayers) {
  // Every folder of src/ has its rule, so that a new one cannot go unchecked.
  for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "src")) {
    if (entry.is_directory()) {
      EXPECT_EQ(kMayInclude.count(entry.path().filename().string()), 1u)
          << "src/" << entry.path().filename().string() << " has no rule";
    }
  }
  size_t checked = 0;
  for (const fs::path& file : files_) {
    for (const Include& include : includes_of(file, root_)) {
      ++checked;
      const std::string why = breach(include, resolve(include));
      EXPECT_EQ(why, "") << include.file << ":" << include.line << ": \"" << include.name << "\"";
    }
  }
  EXPECT_GT(checked, 100u) << "the sources were not found";
}

// The rule itself, on includes made up for it: each kind of breach is caught.
TEST(IncludeRuleCases, EachKindOfBreachIsCaught) {
  struct Case {
    const char* file;
    Header header;
    bool allowed;
  };
  const Case cases[] = {
      {"src/table/source_reader.cc", {"format", "src/format/escapes.h", false}, true},
      {"src/format/escapes.cc", {"table", "src/table/source_reader.h", false}, false},
      {"src/compiler/vldstrc.cc", {"translation", "src/translation/po_file.h", false}, false},
      {"src/toolkit/cmd_po.cc", {"compiler", "src/compiler/vldstrc.h", false}, false},
      {"src/encoding/text_encoding.cc", {"paths", "src/paths/scan_paths.h", false}, false},
      {"src/table/source_lines.cc", {"table", "src/table/detail/source_cursor.h", true}, true},
      {"src/toolkit/table_input.cc", {"table", "src/table/detail/source_cursor.h", true}, false},
      {"tests/table_reader_test.cc", {"table", "src/table/detail/source_cursor.h", true}, false},
      {"tests/source_reader_test.cc", {"table", "src/table/detail/source_cursor.h", true}, true},
      {"tests/vldstrc_test.cc", {"compiler", "src/compiler/vldstrc.h", false}, true},
      {"fuzz/po_file_fuzzer.cc", {"tests/support", "tests/support/reference.h", false}, true},
      {"fuzz/po_file_fuzzer.cc", {"tests", "tests/run_program.h", false}, false},
      {"src/table/decompiler.cc", {"tests/support", "tests/support/reference.h", false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " including " + c.header.path);
    const std::string why = breach(Include{c.file, 1, "x.h"}, {c.header});
    EXPECT_EQ(why.empty(), c.allowed) << why;
  }
  EXPECT_EQ(breach(Include{"src/table/x.cc", 1, "nowhere.h"}, {}),
            "names no header of the project");
  EXPECT_EQ(breach(Include{"tests/x.cc", 1, "test_emulator.h"}, {}), "");
}

}  // namespace
