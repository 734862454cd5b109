// The printf rules: which arguments a string reads, and when a translation reads others than its
// reference.
#include "printf_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "translation_pairs.h"

namespace {

PrintfSignature parse(const std::string& text) {
  return parse_printf(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

PrintfComparison compare(const std::string& reference, const std::string& translation) {
  return compare_printf(parse(reference), parse(translation));
}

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

TEST(ComparePrintf, GivesEachPairOfTheTableItsVerdict) {
  for (const PrintfPair& pair : kPrintfPairs) {
    const PrintfComparison comparison = compare(pair.reference, pair.translation);
    EXPECT_STREQ(verdict_name(comparison.verdict), verdict_name(pair.verdict))
        << "'" << pair.reference << "' / '" << pair.translation << "': " << comparison.message;
    EXPECT_EQ(comparison.message.empty(), comparison.verdict == PrintfVerdict::kSame)
        << pair.reference << " / " << pair.translation;
  }
}

// Each argument in order with the directive that reads it, and where each directive starts.
TEST(ParsePrintf, ReadsArgumentsInTheOrderPrintfTakesThem) {
  const PrintfSignature signature = parse("Copy %-*.*s to %lu%% of %2x, %c");
  ASSERT_TRUE(signature.valid) << signature.error;
  EXPECT_FALSE(signature.positional);
  const struct {
    size_t offset;
    const char* spelling;
  } kDirectives[] = {{5, "%-*.*s"}, {15, "%lu"}, {18, "%%"}, {24, "%2x"}, {29, "%c"}};
  ASSERT_EQ(signature.directives.size(), std::size(kDirectives));
  for (size_t i = 0; i < signature.directives.size(); ++i) {
    EXPECT_EQ(signature.directives[i].offset, kDirectives[i].offset) << i;
    EXPECT_EQ(signature.directives[i].spelling, kDirectives[i].spelling) << i;
  }
  const struct {
    const char* type;
    size_t directive;
    PrintfRole role;
  } kArguments[] = {
      {"int", 0, PrintfRole::kWidth},          {"int", 0, PrintfRole::kPrecision},
      {"string", 0, PrintfRole::kValue},       {"unsigned long", 1, PrintfRole::kValue},
      {"unsigned int", 3, PrintfRole::kValue}, {"char", 4, PrintfRole::kValue}};
  ASSERT_EQ(signature.arguments.size(), std::size(kArguments));
  for (size_t i = 0; i < signature.arguments.size(); ++i) {
    EXPECT_EQ(printf_type_name(signature.arguments[i].type), kArguments[i].type) << i;
    EXPECT_EQ(signature.arguments[i].directive, kArguments[i].directive) << i;
    EXPECT_EQ(signature.arguments[i].role, kArguments[i].role) << i;
  }
}

TEST(ParsePrintf, OrdersNumberedArgumentsByTheirNumbers) {
  const PrintfSignature signature = parse("%3$s: %1$*2$d");
  ASSERT_TRUE(signature.valid) << signature.error;
  EXPECT_TRUE(signature.positional);
  ASSERT_EQ(signature.arguments.size(), 3u);
  EXPECT_EQ(printf_type_name(signature.arguments[0].type), "int");
  EXPECT_EQ(signature.arguments[0].role, PrintfRole::kValue);
  EXPECT_EQ(signature.arguments[1].role, PrintfRole::kWidth);
  EXPECT_EQ(printf_type_name(signature.arguments[2].type), "string");
  EXPECT_EQ(signature.arguments[2].directive, 0u);
}

// Where a malformed directive starts and what the message says of it; bytes that are not ASCII
// are spelled as escapes, a UTF-8 character whole.
TEST(ParsePrintf, SaysWhereAndWhyADirectiveIsMalformed) {
  const struct {
    std::string text;
    size_t offset;
    std::string error;
  } kCases[] = {
      {"50%", 2, "'%' ends the string inside a conversion; a percent sign is written '%%'"},
      {"%d %-5.", 3, "'%-5.' ends the string inside a conversion; a percent sign is written '%%'"},
      {"100% bereit", 3, "'% b' is no conversion; a percent sign is written '%%'"},
      {"100%\xC3\xBC", 3, "'%\xC3\xBC' is no conversion; a percent sign is written '%%'"},
      {"100%\xFC", 3, "'%\\xFC' is no conversion; a percent sign is written '%%'"},
      {std::string("%\0d", 3), 0, "'%\\x00' is no conversion; a percent sign is written '%%'"},
      {"%hhh", 0, "'%hhh' is no conversion; a percent sign is written '%%'"},
      {"%s %1$s", 3,
       "'%s' takes the next argument, '%1$s' a numbered one: a format numbers all its "
       "arguments or none"},
      {"%1$*d", 0,
       "'%1$*d' takes the next argument, '%1$*d' a numbered one: a format numbers all its "
       "arguments or none"},
      {"%0$s", 0, "'%0$s' names argument 0: arguments are numbered from 1"},
      {"%1$s %3$s", 5,
       "'%3$s' reads argument 3, but nothing reads argument 2: printf cannot find the "
       "arguments behind a gap"},
      {"%99999999999$s", 0,
       "'%99999999999$s' reads an argument far behind the others, but nothing reads "
       "argument 1: printf cannot find the arguments behind a gap"},
      {"%2$s %1$d %2$d", 10, "'%2$s' and '%2$d' read argument 2 as string and as int"},
  };
  for (const auto& c : kCases) {
    const PrintfSignature signature = parse(c.text);
    EXPECT_FALSE(signature.valid) << c.text;
    EXPECT_EQ(signature.error_offset, c.offset) << c.text;
    EXPECT_EQ(signature.error, c.error) << c.text;
  }
}

// What a translator reads: the argument, its directive and type on both sides, and where the
// fault is in the translation.
TEST(ComparePrintf, NamesTheFirstArgumentThatDiffers) {
  const struct {
    const char* reference;
    const char* translation;
    size_t offset;
    std::string message;
  } kCases[] = {
      {"%s of %d", "%s von %u", 7,
       "'%u' (unsigned int) where the reference has '%d' (int) at argument 2"},
      {"%*d", "%s", 0,
       "'%s' (string) where the reference has the '*' of '%*d' (int) at argument 1"},
      {"%s: %d", "%s", SIZE_MAX,
       "1 argument where the reference has 2 arguments: argument 2, the reference's '%d' (int), is "
       "not "
       "read"},
      {"Done", "100% fertig", 3,
       "1 argument where the reference has no argument: '% f' (double) reads argument 1, which "
       "the reference does not pass; a percent sign is written '%%'"},
      {"%s", "%s %lu", 3,
       "2 arguments where the reference has 1 argument: '%lu' (unsigned long) reads argument 2, "
       "which "
       "the reference does not pass"},
      {"%s %s", "%s %2$s", 3,
       "'%s' takes the next argument, '%2$s' a numbered one: a format numbers all its "
       "arguments or none"},
      {"%s and %s", "%2$s und %1$s", 0,
       "'%2$s' numbers its argument: the product's printf is not known to take argument "
       "numbers, and the reference numbers none"},
  };
  for (const auto& c : kCases) {
    const PrintfComparison comparison = compare(c.reference, c.translation);
    EXPECT_EQ(comparison.offset, c.offset) << c.translation;
    EXPECT_EQ(comparison.message, c.message) << c.translation;
  }
}

}  // namespace
