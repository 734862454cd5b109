// Property: for any line of 0 to 8191 bytes, decode_escapes returns a length L no greater than
// the line's, leaves the L decoded bytes and a NUL at the start of the buffer, keeps every byte
// behind them, reads nothing behind the line's NUL (the buffer ends there, for AddressSanitizer
// to see), and decodes exactly as the plain reference decoder does.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "escapes.h"
#include "fuzz_check.h"
#include "reference.h"

namespace {

constexpr size_t kMaxLineLength = 8191;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The decoder sees a line up to its NUL, so the line is the input up to its first NUL.
  const auto* nul = static_cast<const uint8_t*>(std::memchr(data, '\0', size));
  size_t length = nul == nullptr ? size : static_cast<size_t>(nul - data);
  if (length > kMaxLineLength) length = kMaxLineLength;
  const std::string text(reinterpret_cast<const char*>(data), length);

  // Exactly the line and its NUL, on the heap, so that any access past it is caught.
  std::unique_ptr<uint8_t[]> line(new uint8_t[length + 1]);
  std::memcpy(line.get(), text.data(), length);
  line[length] = '\0';

  const int32_t decoded = decode_escapes(line.get());
  FUZZ_CHECK(decoded >= 0);
  const auto decoded_length = static_cast<size_t>(decoded);
  FUZZ_CHECK(decoded_length <= length);
  FUZZ_CHECK(line[decoded_length] == '\0');
  for (size_t i = decoded_length + 1; i < length + 1; ++i) {
    FUZZ_CHECK(line[i] == (i < length ? static_cast<uint8_t>(text[i]) : 0));
  }
  const std::string expected = reference_decode(text);
  FUZZ_CHECK(expected.size() == decoded_length);
  FUZZ_CHECK(std::memcmp(line.get(), expected.data(), decoded_length) == 0);
  return 0;
}
