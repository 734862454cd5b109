// Conversions through the Windows code-page functions, where the C library has no iconv:
// MultiByteToWideChar with MB_ERR_INVALID_CHARS, WideCharToMultiByte with WC_NO_BEST_FIT_CHARS,
// under the names iconv gives the code pages; UTF-16 and UTF-32 are converted here directly.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "conversion.h"
#include "utf8.h"

namespace {

// Chooses the converter for a row of kEncodings: kCodePage goes through the Windows functions,
// every other form through encode_unicode and decode_unicode. The two forms without Le or Be
// differ from the rest only in the byte-order mark, which they write when encoding and look for
// when decoding.
enum class Form {
  kCodePage,   // a Windows code page
  kUtf16,      // UTF-16: big-endian unless a byte-order mark says otherwise, written with one
  kUtf16Le,
  kUtf16Be,
  kUtf32,      // UTF-32, as UTF-16
  kUtf32Le,
  kUtf32Be,
};

struct Encoding {
  const char* names;    // iconv's names for it, folded (upper case, no '-' or '_'), ' ' apart
  Form form;
  // The number handed to the Windows functions; 0 in the rows of the Unicode forms, where
  // is_unicode has to be asked before this is used.
  UINT code_page;
  bool c1_undefined;    // bytes 0x80 to 0x9F that Windows maps to C1 controls are not characters
  bool stateful;        // shift sequences change what the bytes after them mean
};

// Searched from the top by find_encoding, which hands out pointers into it. A name has to stand
// here in its folded form, with exactly one space between names, or no lookup will match it. UTF-8
// has no row: run_conversion treats it as the fixed other side of each conversion.
constexpr Encoding kEncodings[] = {
    {"ASCII USASCII ANSIX3.41968 646", Form::kCodePage, 20127, false, false},
    {"ISO88591 LATIN1 L1 ISO885911987 CP819 IBM819", Form::kCodePage, 28591, false, false},
    {"ISO88592 LATIN2 L2", Form::kCodePage, 28592, false, false},
    {"ISO88595 CYRILLIC", Form::kCodePage, 28595, false, false},
    {"ISO88597 GREEK", Form::kCodePage, 28597, false, false},
    {"ISO88599 LATIN5", Form::kCodePage, 28599, false, false},
    {"ISO885915 LATIN9 LATIN0", Form::kCodePage, 28605, false, false},
    {"CP1250 WINDOWS1250 MSEE", Form::kCodePage, 1250, true, false},
    {"CP1251 WINDOWS1251 MSCYRL", Form::kCodePage, 1251, true, false},
    {"CP1252 WINDOWS1252 MSANSI", Form::kCodePage, 1252, true, false},
    {"CP1253 WINDOWS1253 MSGREEK", Form::kCodePage, 1253, true, false},
    {"CP1254 WINDOWS1254 MSTURK", Form::kCodePage, 1254, true, false},
    {"CP1255 WINDOWS1255 MSHEBR", Form::kCodePage, 1255, true, false},
    {"CP1256 WINDOWS1256 MSARAB", Form::kCodePage, 1256, true, false},
    {"CP1257 WINDOWS1257 WINBALTRIM", Form::kCodePage, 1257, true, false},
    {"CP1258 WINDOWS1258", Form::kCodePage, 1258, true, false},
    {"CP874 WINDOWS874", Form::kCodePage, 874, true, false},
    {"CP437 IBM437 437", Form::kCodePage, 437, false, false},
    {"CP850 IBM850 850", Form::kCodePage, 850, false, false},
    {"CP852 IBM852 852", Form::kCodePage, 852, false, false},
    {"CP866 IBM866 866", Form::kCodePage, 866, false, false},
    {"KOI8R", Form::kCodePage, 20866, false, false},
    {"KOI8U", Form::kCodePage, 21866, false, false},
    {"SHIFTJIS SJIS CP932 MSKANJI WINDOWS31J", Form::kCodePage, 932, false, false},
    {"EUCJP", Form::kCodePage, 20932, false, false},
    {"GBK CP936 GB2312 EUCCN", Form::kCodePage, 936, false, false},
    {"GB18030", Form::kCodePage, 54936, false, false},
    {"BIG5 CP950 BIGFIVE", Form::kCodePage, 950, false, false},
    {"EUCKR CP949 UHC", Form::kCodePage, 949, false, false},
    {"ISO2022JP CSISO2022JP", Form::kCodePage, 50220, false, true},
    {"ISO2022KR CSISO2022KR", Form::kCodePage, 50225, false, true},
    {"UTF7 UNICODE11UTF7", Form::kCodePage, 65000, false, true},
    {"EBCDICUS IBM037 CP037 EBCDICCPUS", Form::kCodePage, 37, false, false},
    {"UTF16", Form::kUtf16, 0, false, false},
    {"UTF16LE UCS2LE", Form::kUtf16Le, 0, false, false},
    {"UTF16BE UCS2BE UCS2", Form::kUtf16Be, 0, false, false},
    {"UTF32 UCS4", Form::kUtf32, 0, false, false},
    {"UTF32LE UCS4LE", Form::kUtf32Le, 0, false, false},
    {"UTF32BE UCS4BE", Form::kUtf32Be, 0, false, false},
};

// Brings the spellings of a name to one form for comparing, so "iso_8859-1" and "ISO-8859-1" both
// become "ISO88591". Other punctuation stays: "ANSI_X3.4-1968" becomes "ANSIX3.41968", with its
// dot, as the table has it.
std::string folded(const char* name) {
  std::string result;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c != '-' && *c != '_') result.push_back(static_cast<char>(std::toupper(*c)));
  }
  return result;
}

// Walks the space-separated names of each row and compares whole names, so "CP125" does not find
// "CP1252". Returns null for a name in no row, "UTF-8" included. The result points into the static
// table and is not to be freed.
const Encoding* find_encoding(const char* name) {
  const std::string wanted = folded(name);
  for (const Encoding& encoding : kEncodings) {
    const char* at = encoding.names;
    while (*at != '\0') {
      const char* end = std::strchr(at, ' ');
      const size_t length = end == nullptr ? std::strlen(at) : static_cast<size_t>(end - at);
      if (wanted.size() == length && wanted.compare(0, length, at, length) == 0) {
        return &encoding;
      }
      // Leaves `at` on the space or on the final NUL. Only a space is stepped over, so the NUL
      // still ends the loop.
      at += length;
      if (*at == ' ') ++at;
    }
  }
  return nullptr;
}

bool is_utf8(const char* name) { return folded(name) == "UTF8"; }

// The code pages whose functions take no flags (ISO-2022, UTF-7, GB18030).
bool takes_no_flags(UINT code_page) {
  // For these the flags argument must be 0, or Windows refuses the call with an error instead of
  // converting; widen and narrow both ask here first.
  return (code_page >= 50220 && code_page <= 50229) || code_page == 65000 ||
         code_page == 54936 || code_page == 42;
}

ConversionResult failure(ConversionError error, size_t offset) {
  return ConversionResult{std::vector<uint8_t>(), error, offset};
}

// Reads the thread's last error, so it has to run directly after the Windows call that failed,
// before another call can overwrite it.
ConversionError error_of_last() {
  const DWORD error = GetLastError();
  if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) {
    return ConversionError::kOutOfMemory;
  }
  return error == ERROR_INVALID_PARAMETER ? ConversionError::kUnknownEncoding
                                          : ConversionError::kSystem;
}

// ---- UTF-8 and code points ----------------------------------------------------------------------

uint32_t decode_utf8(const uint8_t* bytes, size_t length) {
  // Indexed by the sequence length, 1 to 4: the bits of the lead byte that carry the value.
  // `length` must lie in that range, and the bytes must already be known to be well-formed, as
  // nothing is checked here. For E2 82 AC the lead gives 0x2, the next byte makes it 0x82 and the
  // last one 0x20AC.
  static const uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t value = bytes[0] & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) value = (value << 6) | (bytes[i] & 0x3F);
  return value;
}

// The inverse of decode_utf8, choosing the shortest sequence that holds the value: 0xE9 is below
// 0x800 and becomes C3 A9. Surrogates and values above 0x10FFFF are not refused here;
// decode_unicode sorts them out before it calls.
void append_utf8(uint32_t value, std::vector<uint8_t>* out) {
  if (value < 0x80) {
    out->push_back(static_cast<uint8_t>(value));
  } else if (value < 0x800) {
    out->push_back(static_cast<uint8_t>(0xC0 | (value >> 6)));
    out->push_back(static_cast<uint8_t>(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    out->push_back(static_cast<uint8_t>(0xE0 | (value >> 12)));
    out->push_back(static_cast<uint8_t>(0x80 | ((value >> 6) & 0x3F)));
    out->push_back(static_cast<uint8_t>(0x80 | (value & 0x3F)));
  } else {
    out->push_back(static_cast<uint8_t>(0xF0 | (value >> 18)));
    out->push_back(static_cast<uint8_t>(0x80 | ((value >> 12) & 0x3F)));
    out->push_back(static_cast<uint8_t>(0x80 | ((value >> 6) & 0x3F)));
    out->push_back(static_cast<uint8_t>(0x80 | (value & 0x3F)));
  }
}

// The code points of well-formed UTF-8, each with the offset of its first byte.
void code_points(const uint8_t* bytes, size_t size, std::vector<uint32_t>* points,
                 std::vector<size_t>* offsets) {
  // `points` and `offsets` grow in step, so the same index in both means the same character. The
  // loop moves on by the sequence length alone and so depends on well-formed input, where that is
  // at least 1.
  size_t at = 0;
  while (at < size) {
    const size_t length = utf8_sequence_length(bytes + at, size - at);
    points->push_back(decode_utf8(bytes + at, length));
    offsets->push_back(at);
    at += length;
  }
}

// ---- UTF-16 and UTF-32 --------------------------------------------------------------------------

void append_unit(uint32_t unit, size_t width, bool little, std::vector<uint8_t>* out) {
  // Sends the bytes out lowest first for little-endian and highest first otherwise: 0x20AC in
  // width 2 gives AC 20 or 20 AC. read_unit uses the same shifts to put them together again.
  for (size_t i = 0; i < width; ++i) {
    const size_t shift = 8 * (little ? i : width - 1 - i);
    out->push_back(static_cast<uint8_t>(unit >> shift));
  }
}

// Reads exactly `width` bytes, so the caller has to make sure that many are left.
uint32_t read_unit(const uint8_t* bytes, size_t width, bool little) {
  uint32_t unit = 0;
  for (size_t i = 0; i < width; ++i) {
    const size_t shift = 8 * (little ? i : width - 1 - i);
    unit |= static_cast<uint32_t>(bytes[i]) << shift;
  }
  return unit;
}

// Turns UTF-8 into UTF-16 or UTF-32 by way of code points. It reports no errors of its own and
// takes the input to be well-formed UTF-8.
ConversionResult encode_unicode(Form form, const uint8_t* bytes, size_t size) {
  const size_t width = form == Form::kUtf16 || form == Form::kUtf16Le || form == Form::kUtf16Be
                           ? 2 : 4;
  const bool little = form == Form::kUtf16Le || form == Form::kUtf32Le;
  ConversionResult result{std::vector<uint8_t>(), ConversionError::kNone, 0};
  // Only the forms that leave the byte order open get a mark. `little` is false for them, so it is
  // written big-endian, as FE FF or 00 00 FE FF, and even empty input yields it.
  if (form == Form::kUtf16 || form == Form::kUtf32) append_unit(0xFEFF, width, little, &result.output);
  std::vector<uint32_t> points;
  std::vector<size_t> offsets;
  code_points(bytes, size, &points, &offsets);
  for (const uint32_t point : points) {
    // Points past 0xFFFF need a surrogate pair in UTF-16. For 0x1F600 the remainder is 0xF600: its
    // upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give DE00. UTF-32 holds each point
    // in one unit.
    if (width == 2 && point >= 0x10000) {
      append_unit(0xD800 + ((point - 0x10000) >> 10), width, little, &result.output);
      append_unit(0xDC00 + ((point - 0x10000) & 0x3FF), width, little, &result.output);
    } else {
      append_unit(point, width, little, &result.output);
    }
  }
  return result;
}

// Turns UTF-16 or UTF-32 into UTF-8 and stops at the first bad unit, giving the byte offset where
// that character starts and dropping the output made so far.
ConversionResult decode_unicode(Form form, const uint8_t* bytes, size_t size) {
  const size_t width = form == Form::kUtf16 || form == Form::kUtf16Le || form == Form::kUtf16Be
                           ? 2 : 4;
  bool little = form == Form::kUtf16Le || form == Form::kUtf32Le;
  size_t at = 0;
  // Only a mark at the very start is taken as one and skipped, and only in the forms that leave
  // the order open. In the Le and Be forms, or further on in the text, 0xFEFF is converted like
  // other characters. Without a mark the order stays big-endian.
  if ((form == Form::kUtf16 || form == Form::kUtf32) && size >= width) {
    if (read_unit(bytes, width, true) == 0xFEFF) {
      little = true;
      at = width;
    } else if (read_unit(bytes, width, false) == 0xFEFF) {
      at = width;
    }
  }
  ConversionResult result{std::vector<uint8_t>(), ConversionError::kNone, 0};
  while (at < size) {
    // Too few bytes for a whole unit, such as the odd last byte of UTF-16 text.
    if (size - at < width) return failure(ConversionError::kInvalidInput, at);
    uint32_t point = read_unit(bytes + at, width, little);
    size_t used = width;
    // A high surrogate counts only together with a low one right behind it. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A pair cut off by the end, or a second unit
    // outside DC00 to DFFF, is reported at the high surrogate.
    if (width == 2 && point >= 0xD800 && point < 0xDC00) {
      if (size - at < 4) return failure(ConversionError::kInvalidInput, at);
      const uint32_t low = read_unit(bytes + at + 2, 2, little);
      if (low < 0xDC00 || low >= 0xE000) return failure(ConversionError::kInvalidInput, at);
      point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
      used = 4;
    }
    // Catches what the pairing above leaves over: a low surrogate with no high one before it, and
    // in UTF-32 any surrogate or a value beyond the last code point.
    if ((point >= 0xD800 && point < 0xE000) || point > 0x10FFFF) {
      return failure(ConversionError::kInvalidInput, at);
    }
    append_utf8(point, &result.output);
    at += used;
  }
  return result;
}

// ---- Code pages ---------------------------------------------------------------------------------

// The UTF-16 of the `size` bytes of `code_page` at `bytes`; false when they are no characters.
bool widen(UINT code_page, const uint8_t* bytes, size_t size, std::vector<wchar_t>* wide) {
  wide->clear();
  // Windows treats a length of 0 as an error, while empty text is a valid conversion to nothing.
  if (size == 0) return true;
  // With MB_ERR_INVALID_CHARS the call fails on bad bytes; without it they would be dropped or
  // replaced and the text would seem to convert.
  const DWORD flags = takes_no_flags(code_page) ? 0 : MB_ERR_INVALID_CHARS;
  const char* in = reinterpret_cast<const char*>(bytes);
  // The first call only measures, the second fills the buffer; both need the same flags and input
  // for the lengths to agree.
  const int length = MultiByteToWideChar(code_page, flags, in, static_cast<int>(size), nullptr, 0);
  if (length <= 0) return false;
  wide->resize(static_cast<size_t>(length));
  return MultiByteToWideChar(code_page, flags, in, static_cast<int>(size), wide->data(),
                             length) == length;
}

// Whether the UTF-16 `wide` holds a character that `encoding` lacks although Windows gives it
// one: a C1 control for a byte that the code page leaves undefined.
bool has_undefined_c1(const Encoding& encoding, const wchar_t* wide, size_t size) {
  if (!encoding.c1_undefined) return false;
  for (size_t i = 0; i < size; ++i) {
    // In CP1252, for example, Windows turns the undefined byte 0x81 into U+0081. Both directions
    // ask here, so neither that byte nor that character passes.
    if (wide[i] >= 0x80 && wide[i] <= 0x9F) return true;
  }
  return false;
}

// The offset of the first character of the `size` bytes at `bytes` that does not convert: the
// characters one at a time (a lead byte and its trail byte in a double-byte code page).
size_t first_invalid_character(const Encoding& encoding, const uint8_t* bytes, size_t size) {
  // Meant for text that has already failed as a whole, to find out where. If every character
  // converts on its own, the answer is 0 as well.
  CPINFO info;
  const bool double_byte = GetCPInfo(encoding.code_page, &info) && info.MaxCharSize == 2;
  // With more than two bytes to a character, a lead-byte test cannot tell where characters begin,
  // so the start of the text stands in for the offset.
  if (!double_byte && GetCPInfo(encoding.code_page, &info) && info.MaxCharSize > 2) return 0;
  std::vector<wchar_t> wide;
  size_t at = 0;
  while (at < size) {
    const size_t length =
        double_byte && IsDBCSLeadByteEx(encoding.code_page, bytes[at]) ? 2 : 1;
    // A lead byte at the very end has no trail byte: in CP932 the bytes 41 81 give offset 1. The
    // check also keeps widen from reading past the input.
    if (at + length > size) return at;
    if (!widen(encoding.code_page, bytes + at, length, &wide) ||
        has_undefined_c1(encoding, wide.data(), wide.size())) {
      return at;
    }
    at += length;
  }
  return 0;
}

// Goes from the code page to UTF-16 and from there to UTF-8, as Windows has no direct way between
// two byte encodings. The whole text is tried in one go, and the slower search for the offset runs
// only after a failure.
ConversionResult decode_code_page(const Encoding& encoding, const uint8_t* bytes, size_t size) {
  std::vector<wchar_t> wide;
  if (!widen(encoding.code_page, bytes, size, &wide) ||
      has_undefined_c1(encoding, wide.data(), wide.size())) {
    if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY) return failure(ConversionError::kOutOfMemory, 0);
    return failure(ConversionError::kInvalidInput, first_invalid_character(encoding, bytes, size));
  }
  ConversionResult result{std::vector<uint8_t>(), ConversionError::kNone, 0};
  // Empty text has to leave here, since WideCharToMultiByte would report a length of 0 as a
  // failure.
  if (wide.empty()) return result;
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (length <= 0) return failure(error_of_last(), 0);
  result.output.resize(static_cast<size_t>(length));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      reinterpret_cast<char*>(result.output.data()), length, nullptr, nullptr);
  return result;
}

// The bytes of the UTF-16 `wide` in `encoding`; false when a character has no form there.
bool narrow(const Encoding& encoding, const wchar_t* wide, size_t size, std::vector<uint8_t>* out) {
  out->clear();
  if (size == 0) return true;
  if (has_undefined_c1(encoding, wide, size)) return false;
  const bool plain = takes_no_flags(encoding.code_page);
  // Without this flag Windows would put a similar character in place of a missing one, such as a
  // plain A for U+0100 in CP1252, and the loss would go unnoticed.
  const DWORD flags = plain ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  // A character the code page lacks does not make the call fail: Windows writes a default
  // character and sets this flag, which is why both calls below look at it. Where flags are not
  // allowed the pointer stays null and `used_default` keeps its FALSE.
  BOOL* used = plain ? nullptr : &used_default;
  const int length = WideCharToMultiByte(encoding.code_page, flags, wide, static_cast<int>(size),
                                         nullptr, 0, nullptr, used);
  if (length <= 0 || used_default) return false;
  out->resize(static_cast<size_t>(length));
  return WideCharToMultiByte(encoding.code_page, flags, wide, static_cast<int>(size),
                             reinterpret_cast<char*>(out->data()), length, nullptr, used) ==
             length &&
         !used_default;
}

// The reverse of decode_code_page, again through UTF-16. Malformed UTF-8 is reported at offset 0;
// a character that the encoding lacks is reported at its own offset.
ConversionResult encode_code_page(const Encoding& encoding, const uint8_t* bytes, size_t size) {
  ConversionResult result{std::vector<uint8_t>(), ConversionError::kNone, 0};
  std::vector<wchar_t> wide;
  if (!widen(CP_UTF8, bytes, size, &wide)) {
    return failure(ConversionError::kInvalidInput, 0);
  }
  if (narrow(encoding, wide.data(), wide.size(), &result.output)) return result;
  // Which character it was: each one on its own, at the offset of its first UTF-8 byte.
  std::vector<uint32_t> points;
  // The offsets are needed because the UTF-16 text no longer shows where a character stood in the
  // input.
  std::vector<size_t> offsets;
  code_points(bytes, size, &points, &offsets);
  std::vector<uint8_t> one;
  for (size_t i = 0; i < points.size(); ++i) {
    // A character reaches to the start of the next one, the last to the end of the input: offsets
    // 0, 1, 3 with size 6 give lengths 1, 2 and 3.
    const size_t length = (i + 1 < offsets.size() ? offsets[i + 1] : size) - offsets[i];
    if (!widen(CP_UTF8, bytes + offsets[i], length, &wide) ||
        !narrow(encoding, wide.data(), wide.size(), &one)) {
      return failure(ConversionError::kInvalidInput, offsets[i]);
    }
  }
  // Reached when the text fails as a whole although each character converts alone; it is still a
  // failure, with no offset to name.
  return failure(ConversionError::kInvalidInput, 0);
}

bool is_unicode(Form form) { return form != Form::kCodePage; }

// Whether Windows has the code page at all.
bool code_page_present(UINT code_page) {
  CPINFO info;
  return GetCPInfo(code_page, &info) != 0;
}

}  // namespace

// One side has to be UTF-8, and the other is looked up in the table. Two names that are both UTF-8
// end as kUnknownEncoding, since the lookup finds no row for it, and so do two names that are both
// something else.
ConversionResult run_conversion(const char* to, const char* from, const uint8_t* bytes,
                                size_t size) {
  const bool from_utf8 = is_utf8(from);
  const Encoding* encoding = find_encoding(from_utf8 ? to : from);
  // A stateful encoding is known for what it is even where Windows lacks its code page (wine
  // has no ISO-2022): check_encoding refuses it before converting anything.
  const bool present = encoding != nullptr &&
                       (is_unicode(encoding->form) || code_page_present(encoding->code_page) ||
                        (encoding->stateful && size == 0));
  // Has to come before `encoding` is followed below, as `present` is false for a null pointer.
  if ((!from_utf8 && !is_utf8(to)) || !present) {
    return failure(ConversionError::kUnknownEncoding, 0);
  }
  if (is_unicode(encoding->form)) {
    return from_utf8 ? encode_unicode(encoding->form, bytes, size)
                     : decode_unicode(encoding->form, bytes, size);
  }
  return from_utf8 ? encode_code_page(*encoding, bytes, size)
                   : decode_code_page(*encoding, bytes, size);
}

// Answers from the table alone, whatever the character, and never gives kOutOfMemory. A name
// without a row gives kInitial.
ShiftState conversion_shift_state(const std::string& name, const char* utf8) {
  static_cast<void>(utf8);
  // The code pages' shift sequences are not to be seen through their functions, which reset the
  // state at the end of every call; the table says which encodings have them.
  const Encoding* encoding = find_encoding(name.c_str());
  return encoding != nullptr && encoding->stateful ? ShiftState::kShifted : ShiftState::kInitial;
}

bool conversion_has_multi_byte_characters(const std::string& name) {
  const Encoding* encoding = find_encoding(name.c_str());
  // UTF-8 comes out as true here because it has no row. The Unicode forms have to be settled at
  // this point, since their code page of 0 would make GetCPInfo describe the system's default code
  // page.
  if (encoding == nullptr || is_unicode(encoding->form)) return true;
  CPINFO info;
  // A code page that Windows cannot describe counts as multi-byte, the same answer as for an
  // unknown name.
  return !GetCPInfo(encoding->code_page, &info) || info.MaxCharSize > 1;
}
