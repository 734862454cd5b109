// What update reads as the old translation: a PO file or a translated source, told apart by
// its first line that is neither blank nor a comment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "po_bridge.h"

namespace {

TEST(PoUpdate, TellsAPoFileFromASource) {
  const struct {
    const char* what;
    std::string bytes;
    bool po;
  } kCases[] = {
      {"a PO file with its header comments", "# German\n#, fuzzy\nmsgid \"\"\nmsgstr \"\"\n", true},
      {"a PO file without a header", "\n  msgctxt \"after: Open\"\nmsgid \"Copy\"\n", true},
      {"CR LF lines and a byte-order mark", "\xEF\xBB\xBF\r\n#. x\r\nmsgid\t\"Open\"\r\n", true},
      {"msgid right before its quote", "msgid\"Open\"\nmsgstr \"\"\n", true},
      {"a source", "Open\r\nmsgid \"x\"\r\n", false},
      {"a source whose first string is a word msgid", "msgid\r\nOpen\r\n", false},
      {"a source whose first string begins with msgids", "msgids \"a\"\r\n", false},
      {"a source of comment-like strings only", "# one\r\n#two\r\n", false},
      {"an empty file", "", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(looks_like_po(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())), c.po) << c.what;
  }
}

}  // namespace
