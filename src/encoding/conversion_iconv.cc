// Conversions through the C library's iconv (or GNU libiconv).
#include <iconv.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>

#include "conversion.h"

namespace {

// Whether the address space has room left for a conversion module (the largest of the C
// library's are a few hundred KiB), which iconv_open maps the first time a name is used.
bool has_room_for_a_module() {
  constexpr size_t kModuleRoom = 1u << 20;
  void* probe = ::mmap(nullptr, kModuleRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return false;
  ::munmap(probe, kModuleRoom);
  return true;
}

// Why iconv_open failed with `error`. EINVAL is a conversion iconv does not have, but the C
// library says the same when it could not map the module of a conversion it has, for want of
// address space (under a limit such as ulimit -v); that is told apart by the room left.
ConversionError open_error(int error) {
  if (error == ENOMEM) return ConversionError::kOutOfMemory;
  if (error != EINVAL) return ConversionError::kSystem;
  return has_room_for_a_module() ? ConversionError::kUnknownEncoding
                                 : ConversionError::kOutOfMemory;
}

}  // namespace

// One run of iconv over the whole input, the final shift sequence of a stateful encoding
// included. On EILSEQ or EINVAL `error` is set to kInvalidInput at the input offset reached.
ConversionResult run_conversion(const char* to, const char* from, const uint8_t* bytes,
                                size_t size) {
  ConversionResult result{std::vector<uint8_t>(), ConversionError::kNone, 0};
  iconv_t descriptor = iconv_open(to, from);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) {
    result.error = open_error(errno);
    return result;
  }
  // iconv's input pointer is not const, but it only reads through it.
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  size_t in_left = size;
  bool flushed = false;
  char block[4096];
  while (!flushed) {
    char* out = block;
    size_t out_left = sizeof block;
    const bool flushing = in_left == 0;
    const size_t done = flushing ? iconv(descriptor, nullptr, nullptr, &out, &out_left)
                                 : iconv(descriptor, &in, &in_left, &out, &out_left);
    const int error = errno;
    result.output.insert(result.output.end(), block, out);
    if (done != static_cast<size_t>(-1)) {
      flushed = flushing;
      continue;
    }
    if (error == E2BIG) continue;
    result.error = error == EILSEQ || error == EINVAL ? ConversionError::kInvalidInput
                                                      : ConversionError::kSystem;
    result.offset = static_cast<size_t>(in - reinterpret_cast<const char*>(bytes));
    result.output.clear();
    break;
  }
  iconv_close(descriptor);
  return result;
}

ShiftState conversion_shift_state(const std::string& name, const char* utf8) {
  iconv_t descriptor = iconv_open(name.c_str(), kUtf8);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) {
    return open_error(errno) == ConversionError::kOutOfMemory ? ShiftState::kOutOfMemory
                                                              : ShiftState::kInitial;
  }
  char* in = const_cast<char*>(utf8);
  size_t in_left = std::strlen(utf8);
  char block[64];
  char* out = block;
  size_t out_left = sizeof block;
  bool shifted = false;
  if (iconv(descriptor, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1)) {
    char* const body_end = out;
    shifted = iconv(descriptor, nullptr, nullptr, &out, &out_left) != static_cast<size_t>(-1) &&
              out != body_end;
  }
  iconv_close(descriptor);
  return shifted ? ShiftState::kShifted : ShiftState::kInitial;
}

bool conversion_has_multi_byte_characters(const std::string& name) {
  iconv_t descriptor = iconv_open(kUtf8, name.c_str());
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return true;
  bool multi = false;
  for (unsigned value = 0x80; value <= 0xFF && !multi; ++value) {
    char byte = static_cast<char>(value);
    char* in = &byte;
    size_t in_left = 1;
    char block[16];
    char* out = block;
    size_t out_left = sizeof block;
    multi = iconv(descriptor, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1) &&
            errno == EINVAL;
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(descriptor);
  return multi;
}
