// The printf rules: which arguments a string reads, and when a translation reads others than its
// reference.
#include "printf_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "translation_pairs.h"

namespace {

// The size goes along with the pointer, so a 0x00 byte inside the text, as in std::string("%\0d",
// 3), reaches the parser instead of ending the string early.
PrintfSignature parse(const std::string& text) {
  return parse_printf(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The reference comes first and the order matters: a malformed reference gives kNotFormat, a
// malformed translation kMalformed.
PrintfComparison compare(const std::string& reference, const std::string& translation) {
  return compare_printf(parse(reference), parse(translation));
}

// Turns a verdict into words so that a failed comparison prints "positional" rather than a bare
// enum value. A new verdict needs its own case here, since two values that both fall through to
// "?" would compare as equal.
const char* verdict_name(PrintfVerdict verdict) {
  switch (verdict) {
    case PrintfVerdict::kSame:
      return "same";
    case PrintfVerdict::kNotFormat:
      return "not a format";
    case PrintfVerdict::kMalformed:
      return "malformed";
    case PrintfVerdict::kPositional:
      return "positional";
    case PrintfVerdict::kDifferent:
      return "different";
  }
  return "?";
}

// The wording test in report_text_test.cc walks the same table, so a pair added to it must hold
// for both the verdict and the message.
TEST(ComparePrintf, GivesEachPairOfTheTableItsVerdict) {
  for (const PrintfPair& pair : kPrintfPairs) {
    const PrintfComparison comparison = compare(pair.reference, pair.translation);
    EXPECT_STREQ(verdict_name(comparison.verdict), verdict_name(pair.verdict))
        << "'" << pair.reference << "' / '" << pair.translation << "'";
  }
}

// Each argument in order with the directive that reads it, and where each directive starts.
TEST(ParsePrintf, ReadsArgumentsInTheOrderPrintfTakesThem) {
  // Five directives read six arguments: '%-*.*s' takes three (width, precision, then the string),
  // '%%' takes none, and the other three take one each.
  const PrintfSignature signature = parse("Copy %-*.*s to %lu%% of %2x, %c");
  ASSERT_TRUE(signature.valid) << signature.error.spelling;
  EXPECT_FALSE(signature.positional);
  const struct {
    size_t offset;
    const char* spelling;
  } kDirectives[] = {{5, "%-*.*s"}, {15, "%lu"}, {18, "%%"}, {24, "%2x"}, {29, "%c"}};
  // A fatal assertion, because the loop below indexes kDirectives by the parsed count and would
  // run past its end if the parser found more.
  ASSERT_EQ(signature.directives.size(), std::size(kDirectives));
  for (size_t i = 0; i < signature.directives.size(); ++i) {
    EXPECT_EQ(signature.directives[i].offset, kDirectives[i].offset) << i;
    EXPECT_EQ(signature.directives[i].spelling, kDirectives[i].spelling) << i;
  }
  const PrintfType kInt{PrintfKind::kInt, PrintfSize::kNone};
  // The directive column counts '%%' although it reads nothing: '%%' is directive 2, so the value
  // of '%2x' belongs to directive 3 and that of '%c' to 4.
  const struct {
    PrintfType type;
    size_t directive;
    PrintfRole role;
  } kArguments[] = {{kInt, 0, PrintfRole::kWidth},
                    {kInt, 0, PrintfRole::kPrecision},
                    {{PrintfKind::kString, PrintfSize::kNone}, 0, PrintfRole::kValue},
                    {{PrintfKind::kUnsigned, PrintfSize::kLong}, 1, PrintfRole::kValue},
                    {{PrintfKind::kUnsigned, PrintfSize::kNone}, 3, PrintfRole::kValue},
                    {{PrintfKind::kChar, PrintfSize::kNone}, 4, PrintfRole::kValue}};
  ASSERT_EQ(signature.arguments.size(), std::size(kArguments));
  for (size_t i = 0; i < signature.arguments.size(); ++i) {
    EXPECT_EQ(signature.arguments[i].type, kArguments[i].type) << i;
    EXPECT_EQ(signature.arguments[i].directive, kArguments[i].directive) << i;
    EXPECT_EQ(signature.arguments[i].role, kArguments[i].role) << i;
  }
}

// The text mentions argument 3 first, then 1, then 2 as the width of the same '%d'. Sorted by
// number, the list is the int value, its width, and the string.
TEST(ParsePrintf, OrdersNumberedArgumentsByTheirNumbers) {
  const PrintfSignature signature = parse("%3$s: %1$*2$d");
  ASSERT_TRUE(signature.valid) << signature.error.spelling;
  EXPECT_TRUE(signature.positional);
  ASSERT_EQ(signature.arguments.size(), 3u);
  EXPECT_EQ(signature.arguments[0].type, (PrintfType{PrintfKind::kInt, PrintfSize::kNone}));
  EXPECT_EQ(signature.arguments[0].role, PrintfRole::kValue);
  EXPECT_EQ(signature.arguments[1].role, PrintfRole::kWidth);
  EXPECT_EQ(signature.arguments[2].type, (PrintfType{PrintfKind::kString, PrintfSize::kNone}));
  // Directives stay in text order while arguments are sorted by number, so the last argument
  // points back to the first directive, '%3$s'.
  EXPECT_EQ(signature.arguments[2].directive, 0u);
}

// Where a malformed directive starts, what is wrong with it and the directives it names;
// bytes that are not ASCII are spelled as escapes, a UTF-8 character whole.
TEST(ParsePrintf, SaysWhereAndWhyADirectiveIsMalformed) {
  using F = PrintfFault;
  // The offset is where parsing found the fault, which need not be the directive in `spelling`: in
  // "%s %1$s" it is 3, the start of '%1$s', while `spelling` names the unnumbered '%s' and `other`
  // the numbered one. '%1$*d' mixes both styles in itself and so fills both columns. For a gap,
  // `number` is the argument read and `missing` the one nothing reads; a huge number is reported
  // as 1000000.
  const struct {
    std::string text;
    size_t offset;
    PrintfFault fault;
    std::string spelling;
    std::string other;
    uint32_t number;
    uint32_t missing;
  } kCases[] = {
      {"50%", 2, F::kUnfinished, "%", "", 0, 0},
      {"%d %-5.", 3, F::kUnfinished, "%-5.", "", 0, 0},
      {"100% bereit", 3, F::kNoConversion, "% b", "", 0, 0},
      {"100%\xC3\xBC", 3, F::kNoConversion, "%\xC3\xBC", "", 0, 0},
      {"100%\xFC", 3, F::kNoConversion, "%\\xFC", "", 0, 0},
      {std::string("%\0d", 3), 0, F::kNoConversion, "%\\x00", "", 0, 0},
      {"%hhh", 0, F::kNoConversion, "%hhh", "", 0, 0},
      {"%s %1$s", 3, F::kMixedNumbering, "%s", "%1$s", 0, 0},
      {"%1$*d", 0, F::kMixedNumbering, "%1$*d", "%1$*d", 0, 0},
      {"%0$s", 0, F::kArgumentZero, "%0$s", "", 0, 0},
      {"%1$s %3$s", 5, F::kGap, "%3$s", "", 3, 2},
      {"%99999999999$s", 0, F::kFarGap, "%99999999999$s", "", 1000000, 1},
      {"%2$s %1$d %2$d", 10, F::kTypeConflict, "%2$s", "%2$d", 2, 0},
  };
  for (const auto& c : kCases) {
    const PrintfSignature signature = parse(c.text);
    EXPECT_FALSE(signature.valid) << c.text;
    EXPECT_EQ(signature.error_offset, c.offset) << c.text;
    EXPECT_EQ(signature.error.fault, c.fault) << c.text;
    EXPECT_EQ(signature.error.spelling, c.spelling) << c.text;
    EXPECT_EQ(signature.error.other, c.other) << c.text;
    EXPECT_EQ(signature.error.number, c.number) << c.text;
    EXPECT_EQ(signature.error.missing, c.missing) << c.text;
  }
  // The table has no columns for types, so the conflict is parsed once more: argument 2 is a
  // string to '%2$s', which comes first, and an int to '%2$d'.
  const PrintfError conflict = parse("%2$s %1$d %2$d").error;
  EXPECT_EQ(conflict.type, (PrintfType{PrintfKind::kString, PrintfSize::kNone}));
  EXPECT_EQ(conflict.other_type, (PrintfType{PrintfKind::kInt, PrintfSize::kNone}));
}

// Whether two signatures say the same of their strings, for a parse into kept room against a
// fresh one.
void expect_same_signature(const PrintfSignature& kept, const PrintfSignature& fresh,
                           const std::string& text) {
  // The fatal assertions below leave this helper only, not the calling test; they keep the loops
  // from indexing the shorter of two lists. Each check prints the text, since the callers run many
  // through here.
  EXPECT_EQ(kept.valid, fresh.valid) << text;
  EXPECT_EQ(kept.positional, fresh.positional) << text;
  EXPECT_EQ(kept.error_offset, fresh.error_offset) << text;
  EXPECT_EQ(kept.error.fault, fresh.error.fault) << text;
  EXPECT_EQ(kept.error.spelling, fresh.error.spelling) << text;
  EXPECT_EQ(kept.error.other, fresh.error.other) << text;
  ASSERT_EQ(kept.directives.size(), fresh.directives.size()) << text;
  for (size_t i = 0; i < kept.directives.size(); ++i) {
    EXPECT_EQ(kept.directives[i].offset, fresh.directives[i].offset) << text;
    EXPECT_EQ(kept.directives[i].spelling, fresh.directives[i].spelling) << text;
  }
  ASSERT_EQ(kept.arguments.size(), fresh.arguments.size()) << text;
  for (size_t i = 0; i < kept.arguments.size(); ++i) {
    EXPECT_EQ(kept.arguments[i].type, fresh.arguments[i].type) << text;
    EXPECT_EQ(kept.arguments[i].directive, fresh.arguments[i].directive) << text;
  }
}

// A parse into a signature that keeps its room answers as a fresh parse whatever it held: a
// malformed text after a longer valid one leaves nothing of it behind, and texts that differ in
// their last byte or their length are told apart.
TEST(ParsePrintf, AParseIntoKeptRoomAnswersAsAFreshParse) {
  const std::vector<std::string> texts = {
      "Copy %-*.*s to %lu%% of %2x, %c",
      "%s %1$s",
      "%2$s %1$d",
      "%2$s %1$x",
      "%2$s %1$d ",
      "no directive",
      "100% bereit",
      "%d",
      "%d%%",
      "%1$s %3$s",
      "",
  };
  PrintfSignature kept = parse("");
  // Every text after every other.
  for (size_t step = 1; step < texts.size(); ++step) {
    for (size_t i = 0, at = 0; i < 2 * texts.size(); ++i, at = (at + step) % texts.size()) {
      const std::string& text = texts[at];
      parse_printf_into(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &kept);
      expect_same_signature(kept, parse(text), text);
    }
  }
}

// The first argument that differs, its directive, type and role on both sides, and where the
// fault is in the translation.
TEST(ComparePrintf, NamesTheFirstArgumentThatDiffers) {
  using D = PrintfDifference;
  const PrintfType kInt{PrintfKind::kInt, PrintfSize::kNone};
  const PrintfType kUnsigned{PrintfKind::kUnsigned, PrintfSize::kNone};
  const PrintfType kString{PrintfKind::kString, PrintfSize::kNone};
  const PrintfType kDouble{PrintfKind::kDouble, PrintfSize::kNone};
  // The expected arguments hold their spelling as a plain pointer: a table of std::string
  // members makes GCC 12 at -O3 warn of an uninitialised string in its destructor.
  struct Argument {
    const char* spelling;
    PrintfType type;
    PrintfRole role;
  };
  // Stands for the side that has no such argument: the comparison is expected to leave an empty
  // spelling, int and kValue there.
  const Argument kNone{"", kInt, PrintfRole::kValue};
  // `have` counts the translation's arguments, `want` the reference's, and `number` starts at 1. A
  // type difference is reported before a difference in count: '%*d' against '%s' has 2 arguments
  // against 1, yet is kType at argument 1, int width against string. With too few arguments the
  // translation has no place to point at, so the offset is SIZE_MAX.
  const struct {
    const char* reference;
    const char* translation;
    size_t offset;
    PrintfDifference difference;
    size_t have;
    size_t want;
    uint32_t number;
    Argument reference_argument;
    Argument translation_argument;
  } kCases[] = {
      {"%s of %d",
       "%s von %u",
       7,
       D::kType,
       2,
       2,
       2,
       {"%d", kInt, PrintfRole::kValue},
       {"%u", kUnsigned, PrintfRole::kValue}},
      {"%*d",
       "%s",
       0,
       D::kType,
       1,
       2,
       1,
       {"%*d", kInt, PrintfRole::kWidth},
       {"%s", kString, PrintfRole::kValue}},
      {"%s: %d", "%s", SIZE_MAX, D::kFewer, 1, 2, 2, {"%d", kInt, PrintfRole::kValue}, kNone},
      {"Done", "100% fertig", 3, D::kMore, 1, 0, 1, kNone, {"% f", kDouble, PrintfRole::kValue}},
  };
  for (const auto& c : kCases) {
    const PrintfComparison comparison = compare(c.reference, c.translation);
    EXPECT_EQ(comparison.verdict, PrintfVerdict::kDifferent) << c.translation;
    EXPECT_EQ(comparison.offset, c.offset) << c.translation;
    EXPECT_EQ(comparison.difference, c.difference) << c.translation;
    EXPECT_EQ(comparison.have, c.have) << c.translation;
    EXPECT_EQ(comparison.want, c.want) << c.translation;
    EXPECT_EQ(comparison.number, c.number) << c.translation;
    // The pairs hold references to both sides, so one loop body checks the reference's argument
    // and the translation's without copying either.
    for (const auto& [got, expected] :
         {std::pair<const PrintfNamedArgument&, const Argument&>{comparison.reference_argument,
                                                                 c.reference_argument},
          std::pair<const PrintfNamedArgument&, const Argument&>{comparison.translation_argument,
                                                                 c.translation_argument}}) {
      EXPECT_EQ(got.spelling, expected.spelling) << c.translation;
      EXPECT_EQ(got.type, expected.type) << c.translation;
      EXPECT_EQ(got.role, expected.role) << c.translation;
    }
  }
  // Both strings read two strings, so the types agree; the verdict comes from the translation
  // numbering its arguments where the reference does not.
  const PrintfComparison positional = compare("%s and %s", "%2$s und %1$s");
  EXPECT_EQ(positional.verdict, PrintfVerdict::kPositional);
  EXPECT_EQ(positional.offset, 0u);
  EXPECT_EQ(positional.spelling, "%2$s");
  const PrintfComparison malformed = compare("%s %s", "%s %2$s");
  EXPECT_EQ(malformed.verdict, PrintfVerdict::kMalformed);
  EXPECT_EQ(malformed.offset, 3u);
  EXPECT_EQ(malformed.error.fault, PrintfFault::kMixedNumbering);
  // The translation is well formed here. The reference's unfinished '%' decides the verdict, and
  // the error handed back is the reference's.
  const PrintfComparison not_format = compare("50%", "50 %d");
  EXPECT_EQ(not_format.verdict, PrintfVerdict::kNotFormat);
  EXPECT_EQ(not_format.error.fault, PrintfFault::kUnfinished);
}

}  // namespace

namespace {

// Which strings read as formats a programmer wrote, as xgettext decides c-format: a space or
// 'I' flag without width or precision whose conversion starts a word is a percent sign.
TEST(IsLikelyFormat, TakesAPercentSignBeforeAWordForText) {
  const struct {
    const char* text;
    bool format;
  } kCases[] = {
      {"%s", true},
      {"100%% done", true},
      {"% d items", true},  // the space flag before a conversion that stands alone
      {"%-10s|% i|%'d", true},
      {"% 5d%s", true},  // a width behind the space flag
      {"%I64d bytes", true},
      {"no percent at all", false},
      {"% of Original", false},
      {"100% done", false},
      {"80% make-up gain", false},
      {"50% less", false},  // '% le', a double
      {"Error.~%Invalid selection", false},
      {"50% f\xC3\xBCr alle", false},  // a letter of another script behind the conversion
      {"%s: 100% done", false},        // one such directive is enough
      {"100%", false},                 // no directive at all
  };
  for (const auto& c : kCases) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(c.text);
    const size_t size = std::strlen(c.text);
    EXPECT_EQ(is_likely_format(bytes, size), c.format) << c.text;
    // The same from a parse the caller made.
    EXPECT_EQ(is_likely_format(parse_printf(bytes, size), bytes, size), c.format) << c.text;
  }
}

}  // namespace
