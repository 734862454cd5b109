// How the compiler's new table file is written fast where the system allows: a writer thread that
// takes each full block while the caller gathers the next one, writes that start the disk's
// write-back at once and keep no pages in the cache behind them (pwritev2 with RWF_DONTCACHE),
// and the table's expected size reserved on disk when its file is made (fallocate with
// FALLOC_FL_KEEP_SIZE), cut to the written size at the end, and the file's data synced every few
// MiB while the rest is written (early syncs, by a thread of their own), so that the final sync
// finds the device with little left to take. Each is tried at run time; where the system refuses
// it (an older kernel, another file system, another C library, Windows), the write is a plain
// one. VLDSTRC_FORCE_WRITE keeps only the ones it names, for tests and measurements: "plain" for
// none, or a comma-separated list of "thread", "uncached", "reserve", "sync"; empty is unset,
// which is all of them but the reservation.
#ifndef VLDSTRC_TABLE_WRITER_H_
#define VLDSTRC_TABLE_WRITER_H_

#include <cstdint>

#include "device.h"

constexpr char kForceWriteVariable[] = "VLDSTRC_FORCE_WRITE";

// Which of the fast calls a run may try. The reservation is tried only when named: writing into
// the room it reserves made a run slower, not faster, where it was measured (ext4 marks the
// room unwritten, and turns each part written into written extents as its write-back ends).
struct WriteFeatures {
  bool thread = true;    // a writer thread beside the compile loop
  bool uncached = true;  // pwritev2 with RWF_DONTCACHE
  bool reserve = false;  // fallocate of the expected size
  bool sync = true;      // early syncs of the data written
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

// How much more of the table is written before the next early sync. A sync took the disk of a
// virtual machine about a millisecond a MiB; one for each few MiB keeps the disk busy beside the
// compile loop, and a table smaller than a step has none.
constexpr uint64_t kTableSyncStep = uint64_t{8} << 20;

// As start_table_writer, with an early sync each time another `sync_step` bytes are written
// (none for 0), so that tests see them on small tables.
TableWriter* start_table_writer_syncing_every(int fd, const WriteFeatures& features,
                                              uint64_t sync_step);

// The device that writes through `writer`: with start_write and finish_write where it has a
// thread.
TableDevice table_writer_device(TableWriter* writer);

// Waits for any write and sync under way, ends the threads and frees the writer; nullptr does
// nothing. 0, or the errno of an early sync that failed: the table's data may be lost then,
// whatever a later sync of the file says.
int stop_table_writer(TableWriter* writer);

#endif  // VLDSTRC_TABLE_WRITER_H_
