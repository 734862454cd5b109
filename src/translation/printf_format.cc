#include "printf_format.h"

#include <algorithm>
#include <cstring>

#include "escape_encoder.h"
#include "utf8.h"

namespace {

// An argument number too large to be real; it can only leave a gap.
constexpr uint32_t kHugeNumber = 1000000;

// What read_number gives for "0$", which names no argument.
constexpr uint32_t kArgumentZero = kHugeNumber + 1;

bool is_digit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

// One reading of an argument by a directive, before the arguments are put in order.
struct Use {
  uint32_t number;  // from 1
  PrintfType type;
  size_t directive;
  PrintfRole role;
};

// Reads the bytes of a directive from its '%' on.
struct DirectiveReader {
  const uint8_t* bytes;
  size_t size;
  size_t at;

  uint8_t peek() const { return at < size ? bytes[at] : 0; }
  bool done() const { return at >= size; }

  // Decimal digits followed by '$' as an argument number; 0 when there are none, and nothing is
  // consumed then.
  uint32_t read_number() {
    size_t end = at;
    uint32_t value = 0;
    while (end < size && is_digit(bytes[end])) {
      value = std::min<uint32_t>(value * 10 + (bytes[end] - '0'), kHugeNumber);
      ++end;
    }
    if (end == at || end >= size || bytes[end] != '$') return 0;
    at = end + 1;
    return value == 0 ? kArgumentZero : value;
  }

  void skip_digits() {
    while (!done() && is_digit(bytes[at])) ++at;
  }
};

// The spelling of a directive as a finding shows it: ASCII as it is, other bytes escaped.
std::string spell(const uint8_t* bytes, size_t begin, size_t end) {
  return encode_escapes(bytes + begin, end - begin);
}

// The size modifier at the reader, if any, read past.
PrintfSize read_size(DirectiveReader& reader) {
  const uint8_t byte = reader.peek();
  switch (byte) {
    case 'h':
      ++reader.at;
      if (reader.peek() == 'h') {
        ++reader.at;
        return PrintfSize::kChar;
      }
      return PrintfSize::kShort;
    case 'l':
      ++reader.at;
      if (reader.peek() == 'l') {
        ++reader.at;
        return PrintfSize::kLongLong;
      }
      return PrintfSize::kLong;
    case 'L':
    case 'q':
      ++reader.at;
      return PrintfSize::kLongLong;
    case 'j':
      ++reader.at;
      return PrintfSize::kIntmax;
    case 'z':
    case 'Z':
      ++reader.at;
      return PrintfSize::kSize;
    case 't':
      ++reader.at;
      return PrintfSize::kPtrdiff;
    default:
      return PrintfSize::kNone;
  }
}

// The type a conversion character with a size modifier reads; false for a byte that is no
// conversion. `reads` is false for %% and %m, which read no argument.
bool conversion_type(uint8_t conversion, PrintfSize size, PrintfType* type, bool* reads) {
  const bool wide = size == PrintfSize::kLong || size == PrintfSize::kLongLong;
  *reads = true;
  switch (conversion) {
    case 'd':
    case 'i':
      *type = {PrintfKind::kInt, size};
      return true;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      *type = {PrintfKind::kUnsigned, size};
      return true;
    case 'c':
      *type = {wide ? PrintfKind::kWideChar : PrintfKind::kChar, PrintfSize::kNone};
      return true;
    case 'C':
      *type = {PrintfKind::kWideChar, PrintfSize::kNone};
      return true;
    case 's':
      *type = {wide ? PrintfKind::kWideString : PrintfKind::kString, PrintfSize::kNone};
      return true;
    case 'S':
      *type = {PrintfKind::kWideString, PrintfSize::kNone};
      return true;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      // l changes nothing for a double; L, ll and q make it a long double.
      *type = {size == PrintfSize::kLongLong ? PrintfKind::kLongDouble : PrintfKind::kDouble,
               PrintfSize::kNone};
      return true;
    case 'p':
      *type = {PrintfKind::kPointer, PrintfSize::kNone};
      return true;
    case 'n':
      *type = {PrintfKind::kCount, size};
      return true;
    case '%':
    case 'm':  // glibc: the text of errno
      *reads = false;
      return true;
    default:
      return false;
  }
}

// A fault of the directive `spelling`, its other figures still empty.
PrintfError fault_of(PrintfFault fault, std::string spelling) {
  const PrintfType none{PrintfKind::kInt, PrintfSize::kNone};
  return PrintfError{fault, std::move(spelling), "", 0, 0, none, none};
}

// Stores the first malformed directive.
void fail(PrintfSignature* signature, size_t offset, PrintfError error) {
  signature->valid = false;
  signature->error_offset = offset;
  signature->error = std::move(error);
}

// Puts the uses of numbered arguments in order: every number from 1 to the highest read, each
// read as one type.
void order_numbered_uses(std::vector<Use>* sorted, PrintfSignature* signature) {
  std::vector<Use>& uses = *sorted;
  std::stable_sort(uses.begin(), uses.end(),
                   [](const Use& a, const Use& b) { return a.number < b.number; });
  const auto& directives = signature->directives;
  for (const Use& use : uses) {
    const size_t count = signature->arguments.size();
    if (use.number == count) {
      const PrintfArgument& first = signature->arguments.back();
      if (first.type == use.type) continue;
      PrintfError error =
          fault_of(PrintfFault::kTypeConflict, directives[first.directive].spelling);
      error.other = directives[use.directive].spelling;
      error.number = use.number;
      error.type = first.type;
      error.other_type = use.type;
      fail(signature, directives[std::max(first.directive, use.directive)].offset,
           std::move(error));
      return;
    }
    if (use.number != count + 1) {
      PrintfError error =
          fault_of(use.number >= kHugeNumber ? PrintfFault::kFarGap : PrintfFault::kGap,
                   directives[use.directive].spelling);
      error.number = use.number;
      error.missing = static_cast<uint32_t>(count + 1);
      fail(signature, directives[use.directive].offset, std::move(error));
      return;
    }
    signature->arguments.push_back(PrintfArgument{use.type, use.directive, use.role});
  }
}

}  // namespace

bool operator==(PrintfType a, PrintfType b) { return a.kind == b.kind && a.size == b.size; }
bool operator!=(PrintfType a, PrintfType b) { return !(a == b); }

namespace {

// One argument a directive reads, in the order printf takes them: width, precision, value. A
// number of 0 means the next argument in turn.
struct Reading {
  uint32_t number;
  PrintfType type;
  PrintfRole role;
};

// How a format's arguments are numbered so far: every use of one, the next unnumbered
// argument, and the directives where each way of numbering first shows.
struct Numbering {
  std::vector<Use> uses;
  uint32_t next_unnumbered = 1;
  size_t first_numbered = SIZE_MAX;
  size_t first_unnumbered = SIZE_MAX;
};

// Reads a width or precision: a '*' and the argument it takes, into `readings` as `role`, or
// its digits.
void read_width(DirectiveReader* reader, PrintfRole role, std::vector<Reading>* readings) {
  const PrintfType kStar{PrintfKind::kInt, PrintfSize::kNone};
  if (reader->peek() == '*') {
    ++reader->at;
    readings->push_back({reader->read_number(), kStar, role});
  } else {
    reader->skip_digits();
  }
}

// Reads the directive whose '%' is bytes[start]: adds it to the signature's directives and
// the arguments it reads to `readings`, and returns the offset behind it; 0 when it is
// malformed, which the signature then says.
size_t read_directive(const uint8_t* bytes, size_t size, size_t start, PrintfSignature* signature,
                      std::vector<Reading>* readings) {
  DirectiveReader reader{bytes, size, start + 1};
  const uint32_t value_number = reader.read_number();
  while (reader.peek() != 0 && std::strchr("-+ #0'I", reader.peek()) != nullptr) ++reader.at;
  read_width(&reader, PrintfRole::kWidth, readings);
  if (reader.peek() == '.') {
    ++reader.at;
    read_width(&reader, PrintfRole::kPrecision, readings);
  }
  const PrintfSize modifier = read_size(reader);
  if (reader.done()) {
    fail(signature, start, fault_of(PrintfFault::kUnfinished, spell(bytes, start, size)));
    return 0;
  }
  PrintfType type{PrintfKind::kInt, PrintfSize::kNone};
  bool reads = false;
  if (!conversion_type(reader.peek(), modifier, &type, &reads)) {
    const size_t sequence =
        std::max<size_t>(1, utf8_sequence_length(bytes + reader.at, size - reader.at));
    fail(signature, start,
         fault_of(PrintfFault::kNoConversion, spell(bytes, start, reader.at + sequence)));
    return 0;
  }
  ++reader.at;
  signature->directives.push_back(PrintfDirective{start, spell(bytes, start, reader.at)});
  if (reads) readings->push_back({value_number, type, PrintfRole::kValue});
  return reader.at;
}

// Numbers the arguments that the last directive, at `start`, reads; false when it names
// argument 0 or mixes numbered and unnumbered arguments with the directives before it, which
// the signature then says.
bool number_readings(const std::vector<Reading>& readings, size_t start, PrintfSignature* signature,
                     Numbering* numbering) {
  const size_t directive = signature->directives.size() - 1;
  for (const Reading& reading : readings) {
    if (reading.number == kArgumentZero) {
      fail(signature, start,
           fault_of(PrintfFault::kArgumentZero, signature->directives.back().spelling));
      return false;
    }
    size_t& first = reading.number > 0 ? numbering->first_numbered : numbering->first_unnumbered;
    first = std::min(first, directive);
    const uint32_t number = reading.number > 0 ? reading.number : numbering->next_unnumbered++;
    numbering->uses.push_back(Use{number, reading.type, directive, reading.role});
  }
  if (numbering->first_numbered == SIZE_MAX || numbering->first_unnumbered == SIZE_MAX) {
    return true;
  }
  const PrintfDirective& numbered = signature->directives[numbering->first_numbered];
  const PrintfDirective& unnumbered = signature->directives[numbering->first_unnumbered];
  PrintfError error = fault_of(PrintfFault::kMixedNumbering, unnumbered.spelling);
  error.other = numbered.spelling;
  fail(signature, start, std::move(error));
  return false;
}

}  // namespace

PrintfSignature parse_printf(const uint8_t* bytes, size_t size) {
  PrintfSignature signature;
  parse_printf_into(bytes, size, &signature);
  return signature;
}

void parse_printf_into(const uint8_t* bytes, size_t size, PrintfSignature* into) {
  PrintfSignature& signature = *into;
  signature.directives.clear();
  signature.arguments.clear();
  signature.positional = false;
  signature.valid = true;
  signature.error_offset = 0;
  signature.error = fault_of(PrintfFault::kNone, "");
  // The lists of the parse keep their room from one call to the next.
  static thread_local std::vector<Reading> readings;
  static thread_local Numbering numbering;
  numbering.uses.clear();
  numbering.next_unnumbered = 1;
  numbering.first_numbered = SIZE_MAX;
  numbering.first_unnumbered = SIZE_MAX;
  for (size_t i = 0; i < size; ++i) {
    // Most of a string is no directive: straight to its next '%'.
    const void* percent = std::memchr(bytes + i, '%', size - i);
    if (percent == nullptr) break;
    i = static_cast<size_t>(static_cast<const uint8_t*>(percent) - bytes);
    readings.clear();
    const size_t end = read_directive(bytes, size, i, &signature, &readings);
    if (end == 0 || !number_readings(readings, i, &signature, &numbering)) return;
    i = end - 1;
  }
  signature.positional = numbering.first_numbered != SIZE_MAX;
  order_numbered_uses(&numbering.uses, &signature);
}

namespace {

// Whether the directive is one of the kinds that is_likely_format takes for text, by what
// stands between its '%' and its conversion and what follows it: a space, '-' or 'I' flag (the
// first two do nothing without a width, 'I' only a translation adds) with neither a width nor
// a precision, where a letter (of any script) follows or a size letter stands before the
// conversion ("% of", "100% done", "50% less", "%-encoding", "%Invalid"); or a capital letter
// right behind the '%' with a small one behind the directive, a capitalised word ("~%Select",
// "~%Frequency").
bool is_unlikely_directive(const PrintfDirective& directive, const uint8_t* bytes, size_t size) {
  const std::string& spelling = directive.spelling;
  const size_t behind = directive.offset + spelling.size();
  const uint8_t next_byte = behind < size ? bytes[behind] : 0;
  const bool small = next_byte >= 'a' && next_byte <= 'z';
  const bool letter = small || (next_byte >= 'A' && next_byte <= 'Z') || next_byte >= 0x80;
  size_t at = 1;
  size_t digits = at;
  while (digits < spelling.size() && is_digit(static_cast<uint8_t>(spelling[digits]))) ++digits;
  if (digits > at && digits < spelling.size() && spelling[digits] == '$') at = digits + 1;
  const size_t flags = at;
  bool suspect = false;
  for (; at < spelling.size() && std::strchr("-+ #0'I", spelling[at]) != nullptr; ++at) {
    if (spelling[at] == ' ' || spelling[at] == '-' || spelling[at] == 'I') suspect = true;
  }
  if (at >= spelling.size()) return false;
  const uint8_t first = static_cast<uint8_t>(spelling[at]);
  if (at == flags && first >= 'A' && first <= 'Z' && first != 'I') return small;
  if (!suspect || is_digit(first) || first == '*' || first == '.') return false;
  // A letter before the conversion is a size modifier ("% le" in "50% less").
  return letter || at + 1 < spelling.size();
}

}  // namespace

bool is_likely_format(const uint8_t* bytes, size_t size) {
  // A text without a '%' has no directive, and needs no parse.
  if (size == 0 || std::memchr(bytes, '%', size) == nullptr) return false;
  return is_likely_format(parse_printf(bytes, size), bytes, size);
}

bool is_likely_format(const PrintfSignature& signature, const uint8_t* bytes, size_t size) {
  if (!signature.valid || signature.directives.empty()) return false;
  for (const PrintfDirective& directive : signature.directives) {
    if (is_unlikely_directive(directive, bytes, size)) return false;
  }
  return true;
}

namespace {

// Argument `index` of `signature` as a finding names it.
PrintfNamedArgument named_argument(const PrintfSignature& signature, size_t index) {
  const PrintfArgument& argument = signature.arguments[index];
  return PrintfNamedArgument{signature.directives[argument.directive].spelling, argument.type,
                             argument.role};
}

// A comparison of `verdict` at `offset`, its facts still empty.
PrintfComparison comparison_of(PrintfVerdict verdict, size_t offset) {
  const PrintfNamedArgument none{"", {PrintfKind::kInt, PrintfSize::kNone}, PrintfRole::kValue};
  return PrintfComparison{
      verdict, offset, fault_of(PrintfFault::kNone, ""), "", PrintfDifference::kNone, 0, 0, 0,
      none,    none};
}

// A comparison of kDifferent: `difference` at argument `index`, at `offset`.
PrintfComparison difference_of(PrintfDifference difference, size_t offset, size_t index,
                               const PrintfSignature& reference,
                               const PrintfSignature& translation) {
  PrintfComparison comparison = comparison_of(PrintfVerdict::kDifferent, offset);
  comparison.difference = difference;
  comparison.have = translation.arguments.size();
  comparison.want = reference.arguments.size();
  comparison.number = static_cast<uint32_t>(index + 1);
  if (index < comparison.want) comparison.reference_argument = named_argument(reference, index);
  if (index < comparison.have) {
    comparison.translation_argument = named_argument(translation, index);
  }
  return comparison;
}

}  // namespace

PrintfComparison compare_printf(const PrintfSignature& reference,
                                const PrintfSignature& translation) {
  if (!reference.valid) {
    PrintfComparison comparison = comparison_of(PrintfVerdict::kNotFormat, SIZE_MAX);
    comparison.error = reference.error;
    return comparison;
  }
  if (!translation.valid) {
    PrintfComparison comparison =
        comparison_of(PrintfVerdict::kMalformed, translation.error_offset);
    comparison.error = translation.error;
    return comparison;
  }
  const auto offset_of = [&](size_t index) {
    return translation.directives[translation.arguments[index].directive].offset;
  };
  if (translation.positional && !reference.positional) {
    size_t first = 0;
    for (size_t i = 1; i < translation.arguments.size(); ++i) {
      if (translation.arguments[i].directive < translation.arguments[first].directive) first = i;
    }
    PrintfComparison comparison = comparison_of(PrintfVerdict::kPositional, offset_of(first));
    comparison.spelling = translation.directives[translation.arguments[first].directive].spelling;
    return comparison;
  }
  const size_t want = reference.arguments.size();
  const size_t have = translation.arguments.size();
  for (size_t i = 0; i < std::max(want, have); ++i) {
    if (i >= have) {
      return difference_of(PrintfDifference::kFewer, SIZE_MAX, i, reference, translation);
    }
    if (i >= want) {
      return difference_of(PrintfDifference::kMore, offset_of(i), i, reference, translation);
    }
    if (reference.arguments[i].type != translation.arguments[i].type) {
      return difference_of(PrintfDifference::kType, offset_of(i), i, reference, translation);
    }
  }
  return comparison_of(PrintfVerdict::kSame, SIZE_MAX);
}
