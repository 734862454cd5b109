// A run of bytes that someone else holds: a pointer and a size, with the read-only part of a
// vector's interface, so that code reads a string the same way whether it sits in a vector of
// its own or in a buffer shared by many strings. Valid as long as the bytes it points to are.
#ifndef VLDSTRC_BYTE_VIEW_H_
#define VLDSTRC_BYTE_VIEW_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class ByteView {
 public:
  ByteView() = default;
  ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // A vector's bytes, as long as the vector is left unchanged.
  ByteView(const std::vector<uint8_t>& bytes)  // NOLINT: a vector stands for its bytes
      : data_(bytes.data()), size_(bytes.size()) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  uint8_t operator[](size_t index) const { return data_[index]; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// The same bytes; an empty view equals any other, its pointer null or not.
inline bool operator==(ByteView a, ByteView b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

inline bool operator!=(ByteView a, ByteView b) { return !(a == b); }

// A vector of its own holding the bytes of `view`.
inline std::vector<uint8_t> bytes_of(ByteView view) {
  return std::vector<uint8_t>(view.begin(), view.end());
}

#endif  // VLDSTRC_BYTE_VIEW_H_
