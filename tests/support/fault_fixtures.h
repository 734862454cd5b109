// Sources and the tables they must compile to, for the sweeps over failing devices, built apart
// from the compiler so that a sweep never takes its word for the table.
#ifndef VLDSTRC_TESTS_FAULT_FIXTURES_H_
#define VLDSTRC_TESTS_FAULT_FIXTURES_H_

#include <string>
#include <vector>

#include "expected_output.h"

// A source and the table it must compile to, built side by side.
struct Fixture {
  std::string source;
  std::string table;
};

// A line of source text and the string it decodes to.
struct Piece {
  const char* text;
  const char* decoded;
};

// 992 short lines with escapes and both line ends: a table of a few kilobytes.
inline Fixture small_fixture() {
  static const Piece kPieces[] = {
      {"", ""}, {"\\x41", "A"}, {"ab", "ab"}, {"\\t\\065\\", "\tA\\"}, {"\\\"q\\'", "\"q'"},
  };
  Fixture fixture;
  std::vector<std::string> strings;
  for (size_t i = 0; i < kRequiredStrings; ++i) {
    const Piece& piece = kPieces[i % (sizeof kPieces / sizeof kPieces[0])];
    fixture.source += std::string(piece.text) + (i % 3 == 0 ? "\r\n" : "\n");
    strings.push_back(piece.decoded);
  }
  fixture.table = table_of(strings);
  return fixture;
}

// 992 lines of about 600 bytes: a table of several table blocks.
inline Fixture large_fixture() {
  Fixture fixture;
  std::vector<std::string> strings;
  for (size_t i = 0; i < kRequiredStrings; ++i) {
    const std::string filler(590 + i % 17, static_cast<char>('a' + i % 26));
    fixture.source += "String " + std::to_string(i) + "\\t" + filler + "\\\\\n";
    strings.push_back("String " + std::to_string(i) + "\t" + filler + "\\");
  }
  fixture.table = table_of(strings);
  return fixture;
}

#endif  // VLDSTRC_TESTS_FAULT_FIXTURES_H_
