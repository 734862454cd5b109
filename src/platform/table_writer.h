// How the compiler's new table file is written fast where the system allows: a writer thread that
// takes each full block while the caller gathers the next one, writes that start the disk's
// write-back at once and keep no pages in the cache behind them (pwritev2 with RWF_DONTCACHE),
// and the table's expected size reserved on disk when its file is made (fallocate with
// FALLOC_FL_KEEP_SIZE), cut to the written size at the end. Each is tried at run time; where the
// system refuses it (an older kernel, another file system, another C library, Windows), the
// write is a plain one. VLDSTRC_FORCE_WRITE keeps only the ones it names, for tests and
// measurements: "plain" for none, or a comma-separated list of "thread", "uncached", "reserve";
// empty is unset.
#ifndef VLDSTRC_TABLE_WRITER_H_
#define VLDSTRC_TABLE_WRITER_H_

#include <cstdint>

#include "device.h"

constexpr char kForceWriteVariable[] = "VLDSTRC_FORCE_WRITE";

// Which of the fast calls a run may try.
struct WriteFeatures {
  bool thread = true;    // a writer thread beside the compile loop
  bool uncached = true;  // pwritev2 with RWF_DONTCACHE
  bool reserve = true;   // fallocate of the expected size
};

struct WriteSelection {
  WriteFeatures features;
  bool known = true;                  // false when the variable names something else
  const char* forced_name = nullptr;  // the variable's value, or null when it is unset
};

// The selection for a force variable whose value is `forced_name` (null when unset).
WriteSelection select_write_features(const char* forced_name);

// The selection of this process, made once from its environment on the first call.
const WriteSelection& write_selection();

// Reserves `size` bytes on disk for the regular file open at `fd` without changing its size,
// where the system can. False where it did not (nothing to undo then).
bool reserve_file_space(int fd, uint64_t size);

// Frees what reserve_file_space set aside past the file's end. False when it could not.
bool release_reserved_space(int fd);

// The writer of one table file, made by start_table_writer and ended by stop_table_writer.
struct TableWriter;

// A writer of the new table file open at `fd`, written from its start, with the features of
// `features` that this system takes; nullptr where it has none of them or no memory for it, and
// the file is then written through table_device_of_descriptor. Interrupts never reach its thread.
TableWriter* start_table_writer(int fd, const WriteFeatures& features);

// The device that writes through `writer`: with start_write and finish_write where it has a
// thread.
TableDevice table_writer_device(TableWriter* writer);

// Waits for any write under way, ends the thread and frees the writer; nullptr does nothing.
void stop_table_writer(TableWriter* writer);

#endif  // VLDSTRC_TABLE_WRITER_H_
