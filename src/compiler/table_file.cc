#include "table_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "product.h"

namespace {

// As many symbolic links as the system itself follows in one name.
constexpr int kMaxLinks = 40;

// The longest path the table's name may lead through.
constexpr size_t kPathMax = 4096;

// ---- What an interrupt finds ------------------------------------------------------------------

// The state of the table as the interrupt handler sees it. Written only with interrupts held,
// so that the handler never sees a file made but not yet recorded, or renamed but still
// recorded.
enum Unfinished : int { kNothing, kTempFile, kInPlace };

volatile sig_atomic_t g_unfinished = kNothing;
const Directory* volatile g_dir = nullptr;
volatile sig_atomic_t g_table_fd = -1;

// Leaves nothing unfinished: the temporary file goes, a table written in place is emptied.
// Only async-signal-safe calls, as the interrupt handler runs it.
void remove_unfinished() {
  const Directory* dir = g_dir;
  const int fd = g_table_fd;
  if (g_unfinished == kTempFile) {
    if (dir != nullptr && names_open_file(*dir, kTableTempName, fd)) {
      remove_in_directory(*dir, kTableTempName);
    }
  } else if (g_unfinished == kInPlace) {
    FileStatus status;
    if (status_of_open_file(fd, &status) && status.kind == FileKind::kRegular) {
      static_cast<void>(empty_open_file(fd));
    }
  }
  g_unfinished = kNothing;
}

// ---- Where the table's name leads ---------------------------------------------------------------

// Follows the symbolic links that kTableName leads through to the file a run writes: the
// directory it is in and its name there. The file itself need not exist.
bool resolve_table_name(char (&dir)[kPathMax], char (&name)[kTableNameMax + 1],
                        FileIdentity* link) {
  char path[kPathMax];
  std::strcpy(path, kTableName);
  for (int links = 0;; ++links) {
    FileStatus status;
    if (!status_of_path(path, &status)) {
      if (errno != ENOENT) return false;
      break;
    }
    if (status.kind != FileKind::kLink) break;
    if (links == kMaxLinks) return false;
    if (links == 0) *link = status.identity;
    char target[kPathMax];
    if (!read_link(path, target, sizeof target)) return false;
    const size_t length = std::strlen(target);
    // A relative target is read from the link's own directory.
    const char* slash = std::strrchr(path, '/');
    const size_t kept = target[0] == '/' || slash == nullptr ? 0 : slash - path + 1;
    if (kept + length >= sizeof path) return false;
    std::memcpy(path + kept, target, length + 1);
  }
  const char* slash = std::strrchr(path, '/');
  const char* base = slash == nullptr ? path : slash + 1;
  if (std::strlen(base) > kTableNameMax || *base == '\0' || std::strcmp(base, ".") == 0 ||
      std::strcmp(base, "..") == 0) {
    return false;
  }
  std::strcpy(name, base);
  if (slash == nullptr) {
    std::strcpy(dir, ".");
  } else if (slash == path) {
    std::strcpy(dir, "/");
  } else {
    std::memcpy(dir, path, static_cast<size_t>(slash - path));
    dir[slash - path] = '\0';
  }
  return true;
}

// ---- Opening ------------------------------------------------------------------------------------

// Clears the way for the temporary file: removes one that an earlier run left behind, which
// must be a regular file of the user's; anything else there (a directory, a FIFO, a link,
// another user's file) is left as it is, and no table can be made. Never follows a link.
bool remove_stale_temp_file(const TableFile& table) {
  FileStatus stale;
  if (!status_in_directory(table.dir, kTableTempName, &stale)) return errno == ENOENT;
  if (stale.kind != FileKind::kRegular || !stale.owned_by_user) return false;
  return remove_in_directory(table.dir, kTableTempName) || errno == ENOENT;
}

// Makes the temporary file beside the old table, with the old table's permissions where there
// is one; -1 with errno set when it cannot be made, whatever the reason.
int create_temp_file(const TableFile& table, const FileStatus* old) {
  InterruptsHeld held;
  const int fd = open_in_directory(table.dir, kTableTempName, OpenFor::kNewFile);
  if (fd < 0) return -1;
  if (old != nullptr) set_permissions(fd, old->permissions);
  g_table_fd = fd;
  g_unfinished = kTempFile;
  return fd;
}

// Opens the table's own file, without waiting for a reader when it is a FIFO. It is emptied
// only once open and known not to be the source (empty_in_place).
int open_in_place(const TableFile& table, int source_fd) {
  const int fd = open_in_directory(table.dir, table.name, OpenFor::kInPlace);
  if (fd < 0) return -1;
  FileStatus status;
  FileStatus source;
  if (!status_of_open_file(fd, &status) || !status_of_open_file(source_fd, &source) ||
      same_file(status.identity, source.identity)) {
    close_descriptor(fd);
    return -1;
  }
  return fd;
}

// Empties the file opened in place, once nothing can fail before the run writes it.
bool empty_in_place(int fd) {
  InterruptsHeld held;
  FileStatus status;
  if (!status_of_open_file(fd, &status) ||
      (status.kind == FileKind::kRegular && !empty_open_file(fd))) {
    return false;
  }
  g_table_fd = fd;
  g_unfinished = kInPlace;
  return true;
}

// Looks at what stands at the table's name, under the lock. False when no table may go there.
bool inspect_old_table(int source_fd, TableFile* table, FileStatus* old) {
  if (!status_in_directory(table->dir, table->name, old)) return errno == ENOENT;
  FileStatus source;
  if (!status_of_open_file(source_fd, &source) || old->kind == FileKind::kDirectory ||
      old->kind == FileKind::kLink || same_file(old->identity, source.identity)) {
    return false;
  }
  table->old_table = old->identity;
  // A table the user may not write is not replaced either.
  return old->kind != FileKind::kRegular || may_write_in_directory(table->dir, table->name);
}

}  // namespace

void remove_table_on_interrupt() { clean_up_on_interrupt(remove_unfinished); }

TableOpen open_table(int source_fd, TableFile* table, LockWaitNotice notice) {
  char dir[kPathMax];
  if (!resolve_table_name(dir, table->name, &table->link)) return TableOpen::kCannotCreate;
  // The program's own files are no table's place.
  if (std::strcmp(table->name, kTableTempName) == 0 ||
      std::strcmp(table->name, kTableLockName) == 0) {
    return TableOpen::kCannotCreate;
  }
  if (!open_directory(dir, &table->dir)) return TableOpen::kCannotCreate;
  {
    InterruptsHeld held;
    g_dir = &table->dir;
  }
  // A FIFO or a device is written as it is and needs no turn; the lock file is made only in a
  // directory that holds a table, or is to.
  FileStatus first;
  const bool found = status_in_directory(table->dir, table->name, &first);
  if (!found && errno != ENOENT) return TableOpen::kCannotCreate;
  if (!found || first.kind == FileKind::kRegular) {
    static_cast<void>(lock_directory(&table->dir, kTableLockName, notice));
  }
  FileStatus old;
  if (!inspect_old_table(source_fd, table, &old)) return TableOpen::kCannotCreate;
  // A rename would part a table from its other names, cannot put a file in a device's place,
  // and needs a directory the user may change, and in which the user may replace this file:
  // each decided from what stands there now, before any file is made.
  table->in_place = table->old_table.known && (old.kind != FileKind::kRegular || old.links != 1 ||
                                               !may_change_directory(table->dir) ||
                                               !may_replace_in_directory(table->dir, old));
  int fd = -1;
  if (table->in_place) {
    fd = open_in_place(*table, source_fd);
  } else {
    if (!remove_stale_temp_file(*table)) return TableOpen::kCannotCreate;
    fd = create_temp_file(*table, table->old_table.known ? &old : nullptr);
  }
  if (fd < 0) return errno == ENOMEM ? TableOpen::kOutOfMemory : TableOpen::kCannotCreate;
  FileStatus status;
  if (status_of_open_file(fd, &status)) table->written = status.identity;
  if (table->in_place && !empty_in_place(fd)) {
    close_descriptor(fd);
    return TableOpen::kCannotCreate;
  }
  // The compile loop gathers the strings into whole blocks itself, and each goes to the file
  // as one write, at the offset the loop chose.
  table->fd = fd;
  table->device = table_device_of_descriptor(fd);
  return TableOpen::kOpened;
}

bool commit_table(TableFile* table) {
  const int fd = table->fd;
  bool committed = true;
  if (table->in_place) {
    InterruptsHeld held;
    g_unfinished = kNothing;
  } else {
    // On disk before it takes the name, so that not even a power cut leaves a partial table
    // under it; the temporary file must still be this run's, and its directory still the one
    // the table's name leads to, or the name would lead to no table afterwards.
    committed = sync_file_data(fd) && names_open_file(table->dir, kTableTempName, fd) &&
                directory_still_named(table->dir);
    if (committed) {
      InterruptsHeld held;
      committed = rename_in_directory(table->dir, kTableTempName, table->name);
      if (committed) g_unfinished = kNothing;
    }
  }
  if (committed) {
    close_descriptor(fd);
    table->fd = -1;
  }
  return committed;
}

bool discard_table(TableFile* table) {
  if (table->fd >= 0) {
    // Nothing of the table is buffered outside the file, and what reached the file goes.
    remove_unfinished();
    close_descriptor(table->fd);
    table->fd = -1;
  }
  bool deleted = true;
  // A directory renamed during the run takes its files out of the table's name's way: the old
  // table in it, and the link that no longer leads there, stay.
  if (!directory_still_named(table->dir)) return true;
  // The old table, or the file the run wrote in its place; a device stays.
  const FileIdentity& at_name = table->in_place ? table->written : table->old_table;
  FileStatus status;
  if (status_in_directory(table->dir, table->name, &status) &&
      same_file(status.identity, at_name) &&
      (status.kind == FileKind::kRegular || status.kind == FileKind::kFifo)) {
    deleted = remove_in_directory(table->dir, table->name) || errno == ENOENT;
  }
  // The link that led there, unless it was pointed elsewhere meanwhile.
  if (table->link.known && status_of_path(kTableName, &status) &&
      same_file(status.identity, table->link)) {
    deleted = (remove_path(kTableName) || errno == ENOENT) && deleted;
  }
  return deleted;
}

void close_table_dir(TableFile* table) {
  if (!directory_is_open(table->dir)) return;
  {
    InterruptsHeld held;
    g_dir = nullptr;
  }
  close_directory(&table->dir);
}
