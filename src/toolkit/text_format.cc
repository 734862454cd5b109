#include "text_format.h"

#include <cstdarg>
#include <cstdio>

std::string format_text(const char* pattern, ...) {
  va_list arguments;
  va_start(arguments, pattern);
  va_list again;
  va_copy(again, arguments);
  // Most texts fit the buffer on the stack; a longer one is written again at its measured
  // length, so that no line is ever cut to a buffer's size.
  char buffer[256];
  const int length = std::vsnprintf(buffer, sizeof buffer, pattern, arguments);
  va_end(arguments);
  std::string text;
  if (length > 0 && static_cast<size_t>(length) < sizeof buffer) {
    text.assign(buffer, static_cast<size_t>(length));
  } else if (length > 0) {
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(&text[0], text.size(), pattern, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

std::string counted(uint64_t count, const char* noun) {
  return format_text("%llu %s%s", static_cast<unsigned long long>(count), noun,
                     count == 1 ? "" : "s");
}

std::string counted_or_none(uint64_t count, const char* noun) {
  return count == 0 ? std::string("no ") + noun : counted(count, noun);
}
