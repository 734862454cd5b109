// The table file of one run of vldstrc, from its opening to the moment it replaces the old
// table or is removed, so that the table's name only ever leads to a complete table.
//
// The table is written under kTableTempName beside the file that kTableName leads to (in the
// directory of a symbolic link's target) and renamed over it once complete and on disk. A lock
// of the program's own in that directory (kTableLockName) keeps overlapping runs apart: a second
// run waits until the first has ended, so that each run's outcome is that of runs made one after
// the other. Where the old table has other names (hard links), or is no regular file (a FIFO, a
// device), or its directory may not be changed by the user though the table may be written, the
// table is written in place, as before there was a rename: decided from what the run sees before
// it makes any file, never from a file it failed to make.
#ifndef VLDSTRC_TABLE_FILE_H_
#define VLDSTRC_TABLE_FILE_H_

#include "device.h"
#include "platform.h"

// The name the table is written under until it is complete; a run killed outright may leave
// it, and the next run in that directory removes it, if it is a regular file of the user's.
constexpr char kTableTempName[] = "VLDRES.STR.tmp";

// The file whose lock runs that write a table in its directory take turns on; kept there.
constexpr char kTableLockName[] = "VLDRES.STR.lock";

// The longest file name in a directory the table may have.
constexpr size_t kTableNameMax = 255;

struct TableFile {
  int fd = -1;         // the table's file, open for writing, or -1
  TableDevice device;  // the table's bytes go to `fd` through it
  Directory dir;       // the directory that holds the table's file, locked where it can be
  char name[kTableNameMax + 1] =
      {};                  // the table's file in that directory: kTableName or a link's target
  bool in_place = false;   // written at `name` itself, not under kTableTempName
  FileIdentity written;    // the file `fd` writes
  FileIdentity old_table;  // what stood at `name` when the run began
  FileIdentity link;       // kTableName itself, when it is a symbolic link
};

enum class TableOpen {
  kOpened,
  kCannotCreate,  // the name leads nowhere a table can be written, or to the source itself, or
                  // what stands at kTableTempName is not a file of the run's to remove
  kOutOfMemory,
};

// Installs what ends an interrupted run (every signal whose default action ends the program, or
// Ctrl-C): the unfinished table is removed, or emptied where it was written in place, and the
// signal then ends the program as it would have. The old table stays as it was.
void remove_table_on_interrupt();

// Opens the table for writing, for a source open at `source_fd`; waits while another run holds
// the lock of the table's directory, calling `notice` once when that has lasted about a second.
TableOpen open_table(int source_fd, TableFile* table, LockWaitNotice notice);

// Puts the complete table, its bytes all written to its device, at its name: on disk first,
// then renamed over the old table, as long as the directory's name still leads to the directory
// the run opened. Closes the file. False when the table could not be put there; the caller then
// discards it.
bool commit_table(TableFile* table);

// Removes a failed table, and the old table and link that it was to replace: the name leads to
// no table afterwards. Acts on names only while they still lead to the files the run found or
// made (a directory renamed meanwhile keeps its old table). False when one of them could not be
// deleted, which leaves it empty where it was written in place.
bool discard_table(TableFile* table);

// Releases the lock and the directory once the run has reported.
void close_table_dir(TableFile* table);

#endif  // VLDSTRC_TABLE_FILE_H_
