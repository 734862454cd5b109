// The copy of a text in fixed steps, for the decoders and the compile loop, whose texts stand
// in blocks with room behind them.
#ifndef VLDSTRC_SLACK_COPY_H_
#define VLDSTRC_SLACK_COPY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

// Bytes that copy_with_slack may read and write behind those it copies.
constexpr size_t kCopySlack = 128;

// Copies `count` bytes in fixed steps of 32, 64 and then 16 bytes: most texts are short, and a
// fixed count costs less than an exact one. Reads and writes up to kCopySlack - 1 bytes behind
// the `count` bytes, for which the blocks of the source and of the table leave room.
inline void copy_with_slack(uint8_t* out, const uint8_t* in, size_t count) {
  std::memcpy(out, in, 32);
  if (count <= 32) return;
  std::memcpy(out + 32, in + 32, 32);
  if (count <= 64) return;
  std::memcpy(out + 64, in + 64, 64);
  for (size_t i = 128; i < count; i += 16) std::memcpy(out + i, in + i, 16);
}

#endif  // VLDSTRC_SLACK_COPY_H_
