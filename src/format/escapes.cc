#include "escapes.h"

#include <cstring>

#include "escape_core.h"
#include "platform.h"
#include "scan_bits.h"
#include "slack_copy.h"

const char kHexDigits[] = "0123456789ABCDEF";
const char kDecimalDigits[] = "0123456789";

namespace {

// The first backslash of `text`, or its terminating NUL when it has none: one scan for both.
const uint8_t* find_backslash_or_end(const uint8_t* text) {
  return reinterpret_cast<const uint8_t*>(
      find_byte_or_end(reinterpret_cast<const char*>(text), '\\'));
}

using escape_core::kDecimalValues;
using escape_core::kHexValues;
using escape_core::kNoDigit;
using escape_core::read_escape_core;

}  // namespace

// The digits' positions in kHexDigits and kDecimalDigits, looked up rather than searched for.
int32_t hex_digit_value(uint8_t byte) {
  return kHexValues[byte] == kNoDigit ? -1 : kHexValues[byte];
}

int32_t decimal_digit_value(uint8_t byte) {
  return kDecimalValues[byte] == kNoDigit ? -1 : kDecimalValues[byte];
}

Escape read_escape_within(const uint8_t* backslash, const uint8_t* end) {
  return read_escape_core(backslash, end);
}

size_t decode_marked_text(const uint8_t* text, size_t length, const uint64_t* stop_bits,
                          size_t index, uint8_t* out) {
  // The stops come from the bitmap, 64 at a time, not from the end of the escape before: so
  // the escapes of a text are read side by side, not each after the one before it. A stop
  // that an escape took in (the second backslash of `\\\\`) is passed over.
  size_t decoded_to = 0;  // text[decoded_to] is the first byte not yet decoded
  uint8_t* written = out;
  for (size_t chunk = 0; chunk < length; chunk += kScanWordBytes) {
    uint64_t stops = bits_from(stop_bits, index + chunk);
    if (length - chunk < kScanWordBytes) stops &= (uint64_t{1} << (length - chunk)) - 1;
    for (; stops != 0; stops &= stops - 1) {
      const size_t stop = chunk + static_cast<size_t>(__builtin_ctzll(stops));
      if (stop < decoded_to) continue;
      copy_with_slack(written, text + decoded_to, stop - decoded_to);
      written += stop - decoded_to;
      // A NUL ends the string.
      if (text[stop] == '\0') return static_cast<size_t>(written - out);
      const Escape escape = read_escape_core(text + stop, text + length);
      *written++ = escape.value;
      decoded_to = stop + escape.length;
    }
  }
  copy_with_slack(written, text + decoded_to, length - decoded_to);
  return static_cast<size_t>(written - out) + (length - decoded_to);
}

Escape read_escape(const uint8_t* backslash) {
  // The escape and the line's NUL within it, and no byte behind that NUL.
  uint8_t escape[4] = {backslash[0], 0, 0, 0};
  for (size_t i = 1; i < 4 && (escape[i] = backslash[i]) != '\0'; ++i) {
  }
  return read_escape_within(escape, escape + 4);
}

int32_t decode_escapes(uint8_t* line) {
  if (line == nullptr || line[0] == '\0') return 0;
  // Decoded bytes never outrun the bytes read, so the line is rewritten from left to right in
  // place: `out` never passes `in`. Runs without a backslash are moved as a whole. Each escape
  // is read whole before its byte is written, since that byte may land on its backslash.
  uint8_t* out = line;
  const uint8_t* in = line;
  for (;;) {
    const uint8_t* stop = find_backslash_or_end(in);
    const auto run = static_cast<size_t>(stop - in);
    if (out != in) std::memmove(out, in, run);
    out += run;
    in += run;
    if (*stop == '\0') break;
    const Escape escape = read_escape(in);
    *out++ = escape.value;
    in += escape.length;
  }
  *out = '\0';
  return static_cast<int32_t>(out - line);
}
