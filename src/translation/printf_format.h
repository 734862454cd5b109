// The printf conversions of a string: which arguments, of which types, a printf-like function
// reads when it is handed the string as its format, and where in the string each is asked for.
// The rules are those of C99 printf with the glibc extensions that gettext's c-format check
// accepts, so that a translation judged here is judged as msgfmt -c judges it.
#ifndef VLDSTRC_PRINTF_FORMAT_H_
#define VLDSTRC_PRINTF_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What kind of value an argument is.
enum class PrintfKind : uint8_t {
  kInt,         // d i, and every '*' of a width or precision
  kUnsigned,    // u o x X
  kChar,        // c
  kWideChar,    // lc C
  kString,      // s
  kWideString,  // ls S
  kDouble,      // e E f F g G a A
  kLongDouble,  // the same with L, ll or q
  kPointer,     // p
  kCount,       // n: a pointer that printf writes a count through
};

// The size modifier of an integer or a count; the other kinds keep kNone, since a modifier
// either makes them another kind (lc, Lf) or changes nothing (hs, lf, hp).
enum class PrintfSize : uint8_t {
  kNone,
  kChar,      // hh
  kShort,     // h
  kLong,      // l
  kLongLong,  // ll, q, L
  kIntmax,    // j
  kSize,      // z, Z
  kPtrdiff,   // t
};

// The type printf takes an argument as; two conversions agree when their types are equal.
struct PrintfType {
  PrintfKind kind;
  PrintfSize size;
};

bool operator==(PrintfType a, PrintfType b);
bool operator!=(PrintfType a, PrintfType b);

// One directive: a '%' and the bytes up to and with its conversion character.
struct PrintfDirective {
  size_t offset;         // of the '%' in the string
  std::string spelling;  // the directive as written, "%-5.2f": ASCII, a character a byte
};

// How a directive reads an argument.
enum class PrintfRole : uint8_t { kValue, kWidth, kPrecision };

// One argument the string reads.
struct PrintfArgument {
  PrintfType type;
  size_t directive;  // index into PrintfSignature::directives of the first directive reading it
  PrintfRole role;
};

// What makes a directive malformed.
enum class PrintfFault : uint8_t {
  kNone,
  kUnfinished,      // `spelling`, from its '%' on, ends the string inside a conversion
  kNoConversion,    // `spelling` ends in a byte that is no conversion
  kTypeConflict,    // `spelling` reads argument `number` as `type`, `other` as `other_type`
  kGap,             // `spelling` reads argument `number`, but nothing reads argument `missing`
  kFarGap,          // kGap, with a number too large to be real
  kArgumentZero,    // `spelling` names argument 0
  kMixedNumbering,  // `spelling` takes the next argument, `other` a numbered one
};

// The first malformed directive of a string and what is wrong with it; the spellings are those
// of PrintfDirective, the bytes that are not ASCII escaped.
struct PrintfError {
  PrintfFault fault;
  std::string spelling;
  std::string other;
  uint32_t number;
  uint32_t missing;
  PrintfType type;
  PrintfType other_type;
};

// What the string asks printf for, or why it cannot be a format at all.
struct PrintfSignature {
  std::vector<PrintfDirective> directives;  // every directive in order, %% included
  std::vector<PrintfArgument> arguments;    // argument N at index N - 1
  bool positional;                          // the directives name their arguments, as %1$s
  bool valid;                               // false: a directive is malformed; see below
  size_t error_offset;                      // where the first malformed directive starts
  PrintfError error;                        // what is wrong with it
};

// Reads the printf directives of `size` decoded bytes.
PrintfSignature parse_printf(const uint8_t* bytes, size_t size);

// The same into `into`, whose lists keep their room.
void parse_printf_into(const uint8_t* bytes, size_t size, PrintfSignature* into);

// True when `size` decoded bytes read as a format that a programmer wrote, by the rules
// xgettext marks a string c-format by: it has a directive, every '%' starts a valid one, and
// none is of the kinds that are text far more often than a conversion: a space, '-' or 'I'
// flag without width or precision before a word or a size letter ("% of Original", "100%
// done", "50% less", "%-encoding", "~%Invalid"), or a capitalised word ("~%Select"). "% d
// items" and "% i|" stay conversions.
bool is_likely_format(const uint8_t* bytes, size_t size);

// The same for a caller that has parsed the bytes already: `signature` is their parse.
bool is_likely_format(const PrintfSignature& signature, const uint8_t* bytes, size_t size);

// How a translation's conversions stand to its reference's.
enum class PrintfVerdict : uint8_t {
  kSame,        // the same arguments in the same order: printf reads what it is handed
  kNotFormat,   // the reference is no valid format, so nothing can be said about it
  kMalformed,   // the translation has a malformed directive
  kPositional,  // the translation numbers its arguments and the reference does not
  kDifferent,   // an argument more, fewer, or of another type
};

// How a translation's arguments differ from its reference's, for kDifferent.
enum class PrintfDifference : uint8_t {
  kNone,
  kFewer,  // argument `number`, the reference's `reference_argument`, is not read
  kMore,   // `translation_argument` reads argument `number`, which the reference does not pass
  kType,   // argument `number` is `translation_argument` where the reference has its own
};

// An argument as a finding names it: the directive that reads it, its type and how it reads it.
struct PrintfNamedArgument {
  std::string spelling;
  PrintfType type;
  PrintfRole role;
};

// The verdict, where in the translation the fault is (SIZE_MAX: the string as a whole) and the
// facts of the fault.
struct PrintfComparison {
  PrintfVerdict verdict;
  size_t offset;
  PrintfError error;                         // kNotFormat: the reference's; kMalformed: its own
  std::string spelling;                      // kPositional: the first directive with a number
  PrintfDifference difference;               // kDifferent: how
  size_t have;                               // the arguments the translation reads
  size_t want;                               // the arguments the reference reads
  uint32_t number;                           // the argument that differs, from 1
  PrintfNamedArgument reference_argument;    // that argument of the reference, kFewer and kType
  PrintfNamedArgument translation_argument;  // that of the translation, kMore and kType
};

// Compares the arguments a translation reads with those its reference reads; names the first
// argument that differs.
PrintfComparison compare_printf(const PrintfSignature& reference,
                                const PrintfSignature& translation);

#endif  // VLDSTRC_PRINTF_FORMAT_H_
