// A writer thread for a command's output: it takes each full block of output while the caller
// gathers the next one, so that encoding the output and the kernel's writing of it overlap.
// Where the system has no thread for it (Windows, a process limit), start_stream_writer
// returns nullptr and the caller writes plainly. VLDSTRC_FORCE_WRITE=plain (or a list that
// does not name "thread") keeps it off, for tests and measurements.
#ifndef VLDSTRC_STREAM_WRITER_H_
#define VLDSTRC_STREAM_WRITER_H_

#include <cstddef>

struct StreamWriter;

// A writer of the open descriptor `fd`, which it writes from where it stands; nullptr where
// there is no thread for it, or `fd` is not open for writing. The thread takes no interrupts,
// whose handlers run on the caller's thread; a write to a pipe without a reader raises SIGPIPE
// as the caller's own would.
StreamWriter* start_stream_writer(int fd);

// Waits for the write under way, then hands over the `size` bytes at `bytes`, which stay
// untouched until the next call. 0, or the errno of the write under way if it failed (nothing
// more is written after a failure, and what is handed over then is dropped).
int hand_to_stream_writer(StreamWriter* writer, const char* bytes, size_t size);

// Waits for the write under way; 0 or the errno of the first write that failed.
int wait_for_stream_writer(StreamWriter* writer);

// Waits for the write under way, ends the thread and frees the writer; nullptr does nothing.
// 0 or the errno of the first write that failed.
int stop_stream_writer(StreamWriter* writer);

#endif  // VLDSTRC_STREAM_WRITER_H_
