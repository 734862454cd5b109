#include "shell_quote.h"

#include <cstdint>

namespace {

// A byte that a terminal may act on: C0 controls and DEL.
bool is_control(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// The $'...' escape of a control byte: a letter where there is one, else three octal digits.
std::string escape_of(uint8_t byte) {
  switch (byte) {
    case 0x07:
      return "\\a";
    case 0x08:
      return "\\b";
    case 0x09:
      return "\\t";
    case 0x0A:
      return "\\n";
    case 0x0B:
      return "\\v";
    case 0x0C:
      return "\\f";
    case 0x0D:
      return "\\r";
    default:
      break;
  }
  const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                        static_cast<char>('0' + ((byte >> 3) & 7)),
                        static_cast<char>('0' + (byte & 7))};
  return std::string(octal, sizeof octal);
}

// Whether `text` holds a control byte.
bool has_control_bytes(const char* text) {
  for (const char* at = text; *at != '\0'; ++at) {
    if (is_control(static_cast<uint8_t>(*at))) return true;
  }
  return false;
}

}  // namespace

std::string shell_quote(const char* text) {
  std::string quoted = "'";
  bool in_escapes = false;  // inside a $'...' run of escapes
  for (const char* at = text; *at != '\0'; ++at) {
    const uint8_t byte = static_cast<uint8_t>(*at);
    if (is_control(byte)) {
      // Close the quoted text and open $'...'; a run of control bytes shares one.
      if (!in_escapes) quoted += "'$'";
      in_escapes = true;
      quoted += escape_of(byte);
    } else if (byte == '\'') {
      // Close whatever is open, an escaped quote, and open plain quotes again.
      quoted += "'\\''";
      in_escapes = false;
    } else {
      if (in_escapes) quoted += "''";
      in_escapes = false;
      quoted += static_cast<char>(byte);
    }
  }
  quoted += "'";
  return quoted;
}

std::string quote_name(const char* name) {
  return has_control_bytes(name) ? shell_quote(name) : std::string(name);
}

std::string quote_argument(const char* argument) {
  return has_control_bytes(argument) ? shell_quote(argument) : "'" + std::string(argument) + "'";
}
