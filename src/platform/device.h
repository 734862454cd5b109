// The two devices a compilation works on, each a context and plain functions, so that the
// programs write to the platform's files and the tests to memory that fails on demand, the same
// on every system and C library: a table device that takes the table's bytes at offsets of its
// caller's, and a source device that hands out the source's bytes in order.
#ifndef VLDSTRC_DEVICE_H_
#define VLDSTRC_DEVICE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A seekable, write-only device. Each function returns 0, or an errno value for why it failed.
struct TableDevice {
  void* context = nullptr;
  // Writes all `size` bytes at the write position and moves it behind them; on failure some of
  // them may have been written.
  int (*write)(void* context, const uint8_t* bytes, size_t size) = nullptr;
  // Moves the write position to `offset` bytes from the start; a later write there leaves the
  // bytes it skipped reading as zeros.
  int (*seek)(void* context, uint64_t offset) = nullptr;
  // Where the device writes beside its caller (else both null): starts writing the `size` bytes
  // at `bytes` at the write position, moves the position behind them and returns at once. The
  // bytes stay untouched, and the device is not used otherwise, until finish_write.
  void (*start_write)(void* context, const uint8_t* bytes, size_t size) = nullptr;
  // Waits for the write that start_write began; 0, or an errno value for why it failed, when
  // some of its bytes may have been written.
  int (*finish_write)(void* context) = nullptr;
};

// What one read of a source device gave: `count` bytes, none of them at the end; `error` is 0,
// or the errno value of a failed read, which may follow bytes read before it failed.
struct DeviceRead {
  size_t count;
  int error;
};

// A read-only device of a file's bytes in order, which may also move where it reads: the
// compiler and the line readers read a source from where it stands, the table reader reads a
// table's header, last byte and strings where it needs them.
struct SourceDevice {
  void* context = nullptr;
  // Reads up to `size` bytes into `bytes`: fewer only at the end or on a failure.
  DeviceRead (*read)(void* context, uint8_t* bytes, size_t size) = nullptr;
  // Moves the read position to `offset` bytes from the start; a read from past the end gives no
  // bytes. Returns 0, or an errno value for why it failed. Null for a device read only in order.
  int (*seek)(void* context, uint64_t offset) = nullptr;
};

// The file open at descriptor `fd`, written from its start, byte for byte. Its context is the
// descriptor's own (or its HANDLE's), so the device lives as long as the descriptor.
TableDevice table_device_of_descriptor(int fd);

// The file open at descriptor `fd`, read from where it stands, byte for byte, straight into the
// caller's bytes: a read gives less than it asked for only at the file's end or on a failure.
// Its context is the descriptor's own (or its HANDLE's), so the device lives as long as the
// descriptor.
SourceDevice source_device_of_descriptor(int fd);

// The stream `stream`, read from where it stands: a read gives less than it asked for only at
// the stream's end or on a failure, as fread does. Unbuffered, it reads straight into the
// caller's bytes. It seeks where the stream can (fseeko), with offsets 64 bits wide. A failed
// read gives read_error_cause's errno value, EISDIR for a directory on every system.
SourceDevice source_device_of_stream(FILE* stream);

// Bytes in memory, read from `position` on, for a source device of them.
struct BytesSource {
  const uint8_t* bytes;
  size_t size;
  size_t position;
};

// The bytes of `source`, read by plain copies and seeking by moving `position`; `source` must
// outlive the device.
SourceDevice source_device_of_bytes(BytesSource* source);

#endif  // VLDSTRC_DEVICE_H_
