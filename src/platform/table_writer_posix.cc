// The table writer on POSIX systems: a POSIX thread, pwritev2 with RWF_DONTCACHE on Linux,
// fallocate where the C library has them, and a second thread for the early syncs; plain pwrite
// everywhere else.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform.h"
#include "table_writer.h"

// Linux 6.14 and later: a buffered write whose pages are written back at once and then leave
// the page cache. Older headers lack the name; older kernels and file systems that do not take
// it refuse the write with EOPNOTSUPP (or EINVAL) before writing anything.
#if defined(__linux__) && !defined(RWF_DONTCACHE)
#define RWF_DONTCACHE 0x00000080
#endif

struct TableWriter {
  int fd = -1;
  uint64_t position = 0;  // the device's write position
  bool uncached = false;  // RWF_DONTCACHE still to be tried
  bool has_thread = false;
  pthread_t thread{};
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
  // The write handed to the thread, under `mutex`.
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  uint64_t offset = 0;
  bool pending = false;  // handed over and not yet done
  bool stopping = false;
  int error = 0;  // of the last write done
  // The early syncs, under `mutex`: once `sync_step` bytes are written, a thread of their own
  // syncs the file's data each time another step has been written since its last sync began, so
  // that the device has taken most of the table by the time its final sync comes.
  bool syncs = false;  // to be started when the first step is written
  uint64_t sync_step = 0;
  bool has_syncer = false;
  pthread_t syncer{};
  pthread_cond_t sync_wanted = PTHREAD_COND_INITIALIZER;
  uint64_t written = 0;  // the end of the writes done
  uint64_t synced = 0;   // `written` when the last early sync began
  bool stop_syncing = false;
  int sync_error = 0;  // of the first early sync that failed
};

namespace {

bool start_thread(pthread_t* thread, void* (*run)(void*), void* context);
void note_written(TableWriter* writer, uint64_t end);

// One pwritev2 with RWF_DONTCACHE: the bytes written, or -1 with errno set; refused for good
// (the writer then writes plainly) where the kernel or the file system does not take the flag.
ssize_t write_uncached(TableWriter* writer, const uint8_t* bytes, size_t size, uint64_t offset) {
#if defined(VLDSTRC_HAVE_PWRITEV2) && defined(RWF_DONTCACHE)
  struct iovec vector;
  vector.iov_base = const_cast<uint8_t*>(bytes);
  vector.iov_len = size;
  const ssize_t written =
      ::pwritev2(writer->fd, &vector, 1, static_cast<off_t>(offset), RWF_DONTCACHE);
  if (written >= 0 || (errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS)) {
    return written;
  }
#else
  static_cast<void>(bytes);
  static_cast<void>(size);
  static_cast<void>(offset);
#endif
  writer->uncached = false;
  errno = EOPNOTSUPP;
  return -1;
}

// Writes all `size` bytes at `offset`; 0 or the errno of the failure.
int write_at(TableWriter* writer, const uint8_t* bytes, size_t size, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX) - size) return EFBIG;
  // The file's first page stays in the cache, where the header is written into it last.
  const bool first_page = offset < 4096;
  while (size > 0) {
    ssize_t written = -1;
    if (writer->uncached && !first_page) {
      written = write_uncached(writer, bytes, size, offset);
      if (written < 0 && !writer->uncached) continue;
    } else {
      written = ::pwrite(writer->fd, bytes, size, static_cast<off_t>(offset));
    }
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes += written;
    size -= static_cast<size_t>(written);
    offset += static_cast<uint64_t>(written);
  }
  note_written(writer, offset);
  return 0;
}

extern "C" void* run_syncer(void* context) {
  TableWriter* writer = static_cast<TableWriter*>(context);
  pthread_mutex_lock(&writer->mutex);
  for (;;) {
    while (!writer->stop_syncing && writer->written - writer->synced < writer->sync_step) {
      pthread_cond_wait(&writer->sync_wanted, &writer->mutex);
    }
    // A step written is synced even when the writer stops, so that a table of a step or more
    // has had one, and one that fails is reported, whatever the threads' timing.
    if (writer->written - writer->synced < writer->sync_step) break;
    writer->synced = writer->written;
    pthread_mutex_unlock(&writer->mutex);
    const bool synced = sync_file_data(writer->fd);
    const int error = errno;
    pthread_mutex_lock(&writer->mutex);
    // A failed sync may have reported, once and for good, that data of the file was lost; the
    // final sync need not say it again, so the run learns it from here. No more are tried.
    if (!synced) {
      writer->sync_error = error != 0 ? error : EIO;
      break;
    }
  }
  pthread_mutex_unlock(&writer->mutex);
  return nullptr;
}

// Records that the table is written up to `end`, and starts the early syncs or asks for the
// next one when another step is written.
void note_written(TableWriter* writer, uint64_t end) {
  pthread_mutex_lock(&writer->mutex);
  if (end > writer->written) writer->written = end;
  const bool start = writer->syncs && writer->written >= writer->sync_step;
  if (start) writer->syncs = false;
  if (writer->has_syncer && writer->written - writer->synced >= writer->sync_step) {
    pthread_cond_signal(&writer->sync_wanted);
  }
  pthread_mutex_unlock(&writer->mutex);
  if (!start) return;
  // Without a thread for them (a process limit) there are no early syncs; the final one
  // syncs it all.
  pthread_t syncer;
  if (!start_thread(&syncer, run_syncer, writer)) return;
  pthread_mutex_lock(&writer->mutex);
  writer->syncer = syncer;
  writer->has_syncer = true;
  pthread_cond_signal(&writer->sync_wanted);
  pthread_mutex_unlock(&writer->mutex);
}

extern "C" void* run_writer(void* context) {
  TableWriter* writer = static_cast<TableWriter*>(context);
  pthread_mutex_lock(&writer->mutex);
  for (;;) {
    while (!writer->pending && !writer->stopping) {
      pthread_cond_wait(&writer->changed, &writer->mutex);
    }
    if (!writer->pending) break;
    const uint8_t* bytes = writer->bytes;
    const size_t size = writer->size;
    const uint64_t offset = writer->offset;
    pthread_mutex_unlock(&writer->mutex);
    const int error = write_at(writer, bytes, size, offset);
    pthread_mutex_lock(&writer->mutex);
    writer->error = error;
    writer->pending = false;
    pthread_cond_signal(&writer->changed);
  }
  pthread_mutex_unlock(&writer->mutex);
  return nullptr;
}

// Starts a thread with every signal blocked in it, so that an interrupt's handler runs on the
// compile loop's thread, which owns the table; its stack is small, as it only makes system calls.
bool start_thread(pthread_t* thread, void* (*run)(void*), void* context) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  long stack = 64 * 1024;
  const long least = ::sysconf(_SC_THREAD_STACK_MIN);
  if (least > stack) stack = least;
  static_cast<void>(pthread_attr_setstacksize(&attributes, static_cast<size_t>(stack)));
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const bool started = pthread_create(thread, &attributes, run, context) == 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attributes);
  return started;
}

TableWriter* writer_of(void* context) { return static_cast<TableWriter*>(context); }

int finish_write(void* context) {
  TableWriter* writer = writer_of(context);
  pthread_mutex_lock(&writer->mutex);
  while (writer->pending) pthread_cond_wait(&writer->changed, &writer->mutex);
  const int error = writer->error;
  writer->error = 0;
  pthread_mutex_unlock(&writer->mutex);
  return error;
}

void start_write(void* context, const uint8_t* bytes, size_t size) {
  TableWriter* writer = writer_of(context);
  pthread_mutex_lock(&writer->mutex);
  writer->bytes = bytes;
  writer->size = size;
  writer->offset = writer->position;
  writer->pending = true;
  pthread_cond_signal(&writer->changed);
  pthread_mutex_unlock(&writer->mutex);
  writer->position += size;
}

int write_in_turn(void* context, const uint8_t* bytes, size_t size) {
  TableWriter* writer = writer_of(context);
  const int error = write_at(writer, bytes, size, writer->position);
  writer->position += size;
  return error;
}

int seek_writer(void* context, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return EINVAL;
  writer_of(context)->position = offset;
  return 0;
}

}  // namespace

bool reserve_file_space(int fd, uint64_t size) {
#if defined(VLDSTRC_HAVE_FALLOCATE) && defined(FALLOC_FL_KEEP_SIZE)
  if (size == 0 || size > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0;
#else
  static_cast<void>(fd);
  static_cast<void>(size);
  return false;
#endif
}

bool release_reserved_space(int fd) {
  // Cutting a file to its own size frees the blocks reserved past its end.
  struct stat status;
  return ::fstat(fd, &status) == 0 && ::ftruncate(fd, status.st_size) == 0;
}

TableWriter* start_table_writer(int fd, const WriteFeatures& features) {
  return start_table_writer_syncing_every(fd, features, kTableSyncStep);
}

TableWriter* start_table_writer_syncing_every(int fd, const WriteFeatures& features,
                                              uint64_t sync_step) {
#if !(defined(VLDSTRC_HAVE_PWRITEV2) && defined(RWF_DONTCACHE))
  if (!features.thread && !features.sync) return nullptr;
#endif
  if (!features.thread && !features.uncached && !features.sync) return nullptr;
  TableWriter* writer = new (std::nothrow) TableWriter;
  if (writer == nullptr) return nullptr;
  writer->fd = fd;
  writer->uncached = features.uncached;
  writer->syncs = features.sync && sync_step > 0;
  writer->sync_step = sync_step;
  writer->has_thread = features.thread && start_thread(&writer->thread, run_writer, writer);
  if (!writer->has_thread && !writer->uncached && !writer->syncs) {
    delete writer;
    return nullptr;
  }
  return writer;
}

TableDevice table_writer_device(TableWriter* writer) {
  TableDevice device;
  device.context = writer;
  device.write = write_in_turn;
  device.seek = seek_writer;
  if (writer->has_thread) {
    device.start_write = start_write;
    device.finish_write = finish_write;
  }
  return device;
}

int stop_table_writer(TableWriter* writer) {
  if (writer == nullptr) return 0;
  if (writer->has_thread) {
    pthread_mutex_lock(&writer->mutex);
    writer->stopping = true;
    pthread_cond_signal(&writer->changed);
    pthread_mutex_unlock(&writer->mutex);
    pthread_join(writer->thread, nullptr);
  }
  // The sync under way, and one of a step written since it began, are waited for.
  pthread_mutex_lock(&writer->mutex);
  writer->stop_syncing = true;
  pthread_cond_signal(&writer->sync_wanted);
  const bool has_syncer = writer->has_syncer;
  pthread_mutex_unlock(&writer->mutex);
  if (has_syncer) pthread_join(writer->syncer, nullptr);
  const int sync_error = writer->sync_error;
  pthread_mutex_destroy(&writer->mutex);
  pthread_cond_destroy(&writer->changed);
  pthread_cond_destroy(&writer->sync_wanted);
  delete writer;
  return sync_error;
}
