// po import on real catalogs: the message catalogs of the installed packages, turned back into
// PO files by gettext's msgunfmt, with a reference source made of their msgids. Translations
// that differ from their msgid in newlines or accelerators are refused by default, accepted
// with --skip, and kept at the reference's text with --keep-failing. Skipped where msgunfmt or
// the catalogs are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "decompiler.h"
#include "po_file.h"
#include "po_writer.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "source_lines.h"
#include "translation_check.h"

namespace {

namespace fs = std::filesystem;

// At most this many catalogs are tried, and this many are used, so that the test stays short
// whatever the machine has installed.
constexpr size_t kCatalogsTried = 40;
constexpr size_t kCatalogsUsed = 4;

// A catalog's messages, longer ones left out so that every string fits a source line.
constexpr size_t kLongestText = 2000;

struct Outcome {
  std::string out;
  std::string err;
  int status;
};

Outcome run_import(const fs::path& directory, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"po", "import"});
  const CurrentDirectory current(directory.string());
  const RunResult result = run_vldstr_in_process(arguments);
  return Outcome{result.out, result.err, result.exit_status};
}

// The installed catalogs in the order of their names, the same on every run: the German ones
// first, as most machines have them and their programs' messages have newlines to keep.
std::vector<fs::path> installed_catalogs() {
  std::vector<fs::path> catalogs;
  std::error_code error;
  for (fs::directory_iterator language("/usr/share/locale", error), end; !error && language != end;
       language.increment(error)) {
    const fs::path messages = language->path() / "LC_MESSAGES";
    std::error_code inner;
    for (fs::directory_iterator file(messages, inner), last; !inner && file != last;
         file.increment(inner)) {
      if (file->path().extension() == ".mo") catalogs.push_back(file->path());
    }
  }
  std::sort(catalogs.begin(), catalogs.end(), [](const fs::path& a, const fs::path& b) {
    const bool a_german = a.parent_path().parent_path().filename() == "de";
    const bool b_german = b.parent_path().parent_path().filename() == "de";
    return a_german != b_german ? a_german : a < b;
  });
  return catalogs;
}

// One catalog ready for import: the PO file, and the reference made of the msgids of its
// messages without msgctxt, in the file's order.
struct Catalog {
  fs::path mo;
  PoFile po;
  std::vector<const PoEntry*> used;  // the messages the reference holds, in its order
};

// The messages of `po` the reference can hold.
std::vector<const PoEntry*> usable_messages(const PoFile& po) {
  std::vector<const PoEntry*> used;
  for (const PoEntry& entry : po.entries) {
    if (entry.has_context || entry.msgid.text.size() > kLongestText ||
        entry.msgstr.text.size() > kLongestText) {
      continue;
    }
    used.push_back(&entry);
  }
  return used;
}

// The reference source: each used msgid as decompile spells it.
std::string reference_of(const std::vector<const PoEntry*>& used) {
  std::string source;
  for (size_t i = 0; i < used.size(); ++i) {
    const std::string& text = used[i]->msgid.text;
    append_source_line(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                       i + 1 == used.size(), &source);
  }
  return source;
}

// The strings of a source that import wrote.
std::vector<std::string> strings_of(const std::string& source) {
  SourceStrings strings;
  EXPECT_TRUE(read_source_strings(std::vector<uint8_t>(source.begin(), source.end()), &strings));
  std::vector<std::string> texts;
  for (size_t i = 0; i < string_count(strings); ++i) {
    const ByteView decoded = string_at(strings, i).decoded;
    texts.emplace_back(decoded.begin(), decoded.end());
  }
  return texts;
}

// The names of the checks that import's messages report as errors.
std::set<std::string> error_checks(const std::string& messages) {
  std::set<std::string> checks;
  // FILE:LINE:COLUMN: error: CHECK: string N: ...
  const std::string marker = ": error: ";
  for (size_t at = messages.find(marker); at != std::string::npos;
       at = messages.find(marker, at + 1)) {
    const size_t name = at + marker.size();
    const size_t end = messages.find(": ", name);
    if (messages.compare(end, 9, ": string ") != 0) continue;
    checks.insert(messages.substr(name, end - name));
  }
  return checks;
}

std::string joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

class PoRealCatalogs : public testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "msgunfmt and the installed catalogs are run through a POSIX shell, which "
                    "Windows lacks";
#endif
    if (std::system("msgunfmt --version >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "msgunfmt is not installed (Debian package gettext): real catalogs skipped";
    }
  }

  // The first plural-free UTF-8 catalogs of the machine with enough translated messages.
  std::vector<Catalog> catalogs() {
    std::vector<Catalog> found;
    const std::vector<fs::path> installed = installed_catalogs();
    for (size_t i = 0; i < installed.size() && i < kCatalogsTried && found.size() < kCatalogsUsed;
         ++i) {
      const fs::path po = scratch_.path("catalog.po");
      const std::string command =
          "msgunfmt '" + installed[i].string() + "' > '" + po.string() + "' 2>/dev/null";
      if (std::system(command.c_str()) != 0) continue;
      const std::string text = read_file(po.string());
      if (text.find("msgid_plural") != std::string::npos) continue;
      Catalog catalog{installed[i], {}, {}};
      PoError error;
      if (!parse_po(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &catalog.po,
                    &error) ||
          header_charset(catalog.po) != "UTF-8") {
        continue;
      }
      // The file keeps only the messages the reference holds: any other translation would
      // match no string, which import refuses.
      std::vector<PoEntry> kept;
      for (const PoEntry* entry : usable_messages(catalog.po)) kept.push_back(*entry);
      catalog.po.entries = std::move(kept);
      catalog.used = usable_messages(catalog.po);
      size_t translated = 0;
      for (const PoEntry* entry : catalog.used) {
        translated += entry->msgstr.text.empty() || entry->msgstr.text == entry->msgid.text ? 0 : 1;
      }
      if (translated >= 10) found.push_back(std::move(catalog));
    }
    return found;
  }

  ScratchDir scratch_;
};

// In each catalog, one translation gains a newline at its end, and one msgid (with the
// reference) an accelerator that its translation lacks. Both are refused by default, nothing
// written; --skip with those two checks (and whatever checks the catalog's own translations fail)
// writes every translation as it is;
// --keep-failing writes the source with the two at their msgid.
TEST_F(PoRealCatalogs, NewlineAndAcceleratorDifferencesAreRefusedUnlessSkipped) {
  const std::vector<Catalog> found = catalogs();
  if (found.empty()) GTEST_SKIP() << "no plural-free UTF-8 catalog among the installed ones";
  for (const Catalog& catalog : found) {
    SCOPED_TRACE(catalog.mo.string());
    const fs::path dir = scratch_.dir();
    write_file(scratch_.path("REF.STR"), reference_of(catalog.used));
    write_file(scratch_.path("real.po"), write_po(catalog.po));
    // What the catalog's own translations fail, which every run below skips as well.
    const std::set<std::string> natural = error_checks(run_import(dir, {"REF.STR", "real.po"}).err);

    PoFile planted = catalog.po;
    std::vector<std::string> expected;
    size_t newline_at = SIZE_MAX;
    size_t accelerator_at = SIZE_MAX;
    for (size_t i = 0; i < catalog.used.size(); ++i) {
      const PoEntry& entry = *catalog.used[i];
      PoEntry& target = planted.entries[static_cast<size_t>(&entry - catalog.po.entries.data())];
      const bool plain = !entry.msgstr.text.empty() &&
                         entry.msgid.text.find_first_of("&\n") == std::string::npos &&
                         entry.msgstr.text.find_first_of("&\n") == std::string::npos;
      if (plain && newline_at == SIZE_MAX) {
        newline_at = i;
        target.msgstr.text += "\n";
      } else if (plain && accelerator_at == SIZE_MAX) {
        // The reference gains an accelerator that the translation lacks.
        accelerator_at = i;
        target.msgid.text = "&" + target.msgid.text;
      }
      expected.push_back(target.msgstr.text.empty() ? target.msgid.text : target.msgstr.text);
    }
    if (accelerator_at == SIZE_MAX) continue;
    std::vector<const PoEntry*> planted_used;
    for (const PoEntry* entry : catalog.used) {
      planted_used.push_back(
          &planted.entries[static_cast<size_t>(entry - catalog.po.entries.data())]);
    }
    write_file(scratch_.path("REF.STR"), reference_of(planted_used));
    write_file(scratch_.path("planted.po"), write_po(planted));

    const Outcome strict = run_import(dir, {"REF.STR", "planted.po"});
    EXPECT_EQ(strict.status, 1) << strict.err;
    EXPECT_EQ(strict.out, "");
    const std::set<std::string> found_checks = error_checks(strict.err);
    EXPECT_EQ(found_checks.count("newlines"), 1u) << strict.err;
    EXPECT_EQ(found_checks.count("accelerator"), 1u) << strict.err;

    if (natural.count("newlines") == 0 && natural.count("accelerator") == 0) {
      // Skipping only what the catalog fails by itself still refuses the planted two.
      if (!natural.empty()) {
        const Outcome partly =
            run_import(dir, {"--skip", joined(natural), "REF.STR", "planted.po"});
        EXPECT_EQ(partly.status, 1) << partly.err;
        EXPECT_EQ(partly.out, "");
      }
    }

    std::set<std::string> skipped = natural;
    skipped.insert({"newlines", "accelerator"});
    const Outcome accepted = run_import(dir, {"--skip", joined(skipped), "REF.STR", "planted.po"});
    ASSERT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_EQ(strings_of(accepted.out), expected);

    // The same with --only naming every other check.
    std::string others;
    for (size_t check = 0; check < kTranslationCheckCount; ++check) {
      const std::string name = translation_check_name(static_cast<TranslationCheck>(check));
      if (skipped.count(name) == 0) others += (others.empty() ? "" : ",") + name;
    }
    const Outcome only = run_import(dir, {"--only", others, "REF.STR", "planted.po"});
    EXPECT_EQ(only.status, 0) << only.err;
    EXPECT_EQ(only.out, accepted.out);

    // For a release that must ship: the failing strings keep the reference's text.
    if (natural.empty()) {
      const Outcome shipped = run_import(dir, {"--keep-failing", "REF.STR", "planted.po"});
      EXPECT_EQ(shipped.status, 1) << shipped.err;
      std::vector<std::string> kept = expected;
      kept[newline_at] = catalog.used[newline_at]->msgid.text;
      kept[accelerator_at] = planted_used[accelerator_at]->msgid.text;
      EXPECT_EQ(strings_of(shipped.out), kept);
      EXPECT_NE(shipped.err.find(", 2 failed, "), std::string::npos) << shipped.err;
    }
  }
}

}  // namespace
