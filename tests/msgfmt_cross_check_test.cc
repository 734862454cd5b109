// gettext's msgfmt as a peer: on every pair of the tables that both judge, msgfmt -c
// --check-accelerators=& refuses a translation exactly when compare finds an error in it.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "translation_check.h"
#include "translation_pairs.h"
#include "translation_text.h"

namespace {

namespace fs = std::filesystem;

// A string in the quotes of a PO file.
std::string po_quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char byte : text) {
    // The backslash goes in before the byte it escapes: a"b becomes "a\"b" with its outer quotes.
    // Other bytes, line breaks included, are copied as they are.
    if (byte == '\\' || byte == '"') quoted += '\\';
    quoted += byte;
  }
  return quoted + "\"";
}

// What msgfmt makes of one entry, flagged c-format where xgettext would flag it: where the
// reference reads as a format. "" when it accepts it, else its messages.
std::string msgfmt_objections(const fs::path& directory, const std::string& reference,
                              const std::string& translation) {
  // Only the reference decides the flag. Without c-format msgfmt does not compare the format
  // directives, so a wrong flag here would change its verdict.
  const bool format =
      is_likely_format(reinterpret_cast<const uint8_t*>(reference.data()), reference.size());
  const fs::path po = directory / "pair.po";
  const fs::path messages = directory / "messages";
  // The stream is a temporary, closed at the end of this statement, so the whole entry is on disk
  // before msgfmt opens it. Each call overwrites the previous pair's file.
  std::ofstream(po, std::ios::binary)
      << "msgid \"\"\nmsgstr \"\"\n"
         "\"Project-Id-Version: vldstr tests\\n\"\n"
         "\"PO-Revision-Date: 2026-01-01 00:00+0000\\n\"\n"
         "\"Last-Translator: tests\\n\"\n"
         "\"Language-Team: tests\\n\"\n"
         "\"Language: de\\n\"\n"
         "\"MIME-Version: 1.0\\n\"\n"
         "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
         "\"Content-Transfer-Encoding: 8bit\\n\"\n\n"
      << (format ? "#, c-format\n" : "") << "msgid " << po_quoted(reference) << "\nmsgstr "
      << po_quoted(translation) << "\n";
  // The quotes around & keep the shell from taking it as its background operator. Only the exit
  // status and the messages matter, so the catalogue goes to /dev/null.
  const std::string command = "msgfmt -c --check-accelerators='&' -o /dev/null '" + po.string() +
                              "' 2>'" + messages.string() + "'";
  const int status = std::system(command.c_str());
#ifdef _WIN32
  if (status == 0) return "";
#else
  // On POSIX std::system returns a wait status, not an exit code. A msgfmt ended by a signal
  // counts as an objection.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
#endif
  std::ifstream file(messages, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // An empty result means acceptance, so a failure without messages still needs some text.
  return text.empty() ? "msgfmt failed" : text;
}

// compare's own view of the pair: its printf and accelerator errors.
std::string compare_objections(const std::string& reference, const std::string& translation) {
  const std::vector<uint8_t> want(reference.begin(), reference.end());
  const std::vector<uint8_t> have(translation.begin(), translation.end());
  CompareSettings settings;
  // Limited to the two kinds of check that msgfmt is run for; a finding of another kind would look
  // like a disagreement.
  settings.checks =
      check_bit(TranslationCheck::kPrintf) | check_bit(TranslationCheck::kAccelerator);
  std::string text;
  for (const TranslationFinding& finding : check_pair({0, want, have, have, false}, settings)) {
    // Findings below an error are dropped, so a pair that has only those counts as accepted.
    if (translation_finding_is_error(finding)) text += describe_translation_finding(finding) + "\n";
  }
  return text;
}

TEST(MsgfmtCrossCheck, AgreesWithCompareOnEveryPairBothJudge) {
#ifdef _WIN32
  GTEST_SKIP() << "msgfmt is run through a POSIX shell, which Windows lacks";
#endif
  // The shell's own lookup: a status other than zero means that no msgfmt was found.
  if (std::system("command -v msgfmt >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "msgfmt is not installed (Debian package gettext): compare is not "
                    "cross-checked against it";
  }
  const ScratchDir scratch;
  const fs::path directory = scratch.dir();
  struct Pair {
    const char* reference;
    const char* translation;
    bool compare_only;
  };
  // The printf and accelerator tables have different row types; copying both into Pair lets one
  // loop judge them.
  std::vector<Pair> pairs;
  for (const PrintfPair& pair : kPrintfPairs) {
    pairs.push_back({pair.reference, pair.translation, pair.compare_only});
  }
  for (const AcceleratorPair& pair : kAcceleratorPairs) {
    pairs.push_back({pair.reference, pair.translation, pair.compare_only});
  }
  int judged = 0;
  for (const Pair& pair : pairs) {
    if (pair.compare_only) continue;
    const std::string ours = compare_objections(pair.reference, pair.translation);
    const std::string theirs = msgfmt_objections(directory, pair.reference, pair.translation);
    // Only the verdicts are compared, since the wording of the two differs; both texts are printed
    // on a mismatch.
    EXPECT_EQ(ours.empty(), theirs.empty()) << "'" << pair.reference << "' / '" << pair.translation
                                            << "'\ncompare: " << ours << "msgfmt: " << theirs;
    ++judged;
  }
  // Skipped pairs do not count, so the test cannot pass by comparing next to nothing: 61 judged
  // pairs are the least that will do.
  EXPECT_GT(judged, 60);
}

}  // namespace
