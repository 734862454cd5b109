// The output's writer thread on POSIX systems: one POSIX thread that writes each block handed
// to it with write(2).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "stream_writer.h"
#include "table_writer.h"

struct StreamWriter {
  int fd = -1;
  pthread_t thread{};
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
  // The block handed to the thread, under `mutex`.
  const char* bytes = nullptr;
  size_t size = 0;
  bool pending = false;  // handed over and not yet written
  bool stopping = false;
  int error = 0;  // of the first write that failed
};

namespace {

// Writes all `size` bytes to `fd`, across short writes and interrupted calls; 0 or the errno
// of the write that failed.
int write_all_to_descriptor(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno != 0 ? errno : EIO;
    }
    if (written == 0) return EIO;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

extern "C" void* run_stream_writer(void* context) {
  StreamWriter* writer = static_cast<StreamWriter*>(context);
  pthread_mutex_lock(&writer->mutex);
  for (;;) {
    while (!writer->pending && !writer->stopping) {
      pthread_cond_wait(&writer->changed, &writer->mutex);
    }
    if (!writer->pending) break;
    const char* bytes = writer->bytes;
    const size_t size = writer->size;
    const bool failed = writer->error != 0;
    pthread_mutex_unlock(&writer->mutex);
    const int error = failed ? 0 : write_all_to_descriptor(writer->fd, bytes, size);
    pthread_mutex_lock(&writer->mutex);
    if (writer->error == 0) writer->error = error;
    writer->pending = false;
    pthread_cond_signal(&writer->changed);
  }
  pthread_mutex_unlock(&writer->mutex);
  return nullptr;
}

// Waits, under the writer's mutex, until the thread holds nothing.
void wait_idle(StreamWriter* writer) {
  while (writer->pending) pthread_cond_wait(&writer->changed, &writer->mutex);
}

}  // namespace

StreamWriter* start_stream_writer(int fd) {
  if (!write_selection().features.thread) return nullptr;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return nullptr;
  StreamWriter* writer = new (std::nothrow) StreamWriter;
  if (writer == nullptr) return nullptr;
  writer->fd = fd;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete writer;
    return nullptr;
  }
  // Its stack is small, as it only makes system calls.
  long stack = 64 * 1024;
  const long least = ::sysconf(_SC_THREAD_STACK_MIN);
  if (least > stack) stack = least;
  static_cast<void>(pthread_attr_setstacksize(&attributes, static_cast<size_t>(stack)));
  // Every signal but SIGPIPE blocked in the thread: interrupts reach the caller's thread,
  // whose handlers own the output, and a reader that went away ends the program as before.
  sigset_t blocked;
  sigset_t previous;
  sigfillset(&blocked);
  sigdelset(&blocked, SIGPIPE);
  pthread_sigmask(SIG_SETMASK, &blocked, &previous);
  const bool started = pthread_create(&writer->thread, &attributes, run_stream_writer, writer) == 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attributes);
  if (!started) {
    delete writer;
    return nullptr;
  }
  return writer;
}

int hand_to_stream_writer(StreamWriter* writer, const char* bytes, size_t size) {
  pthread_mutex_lock(&writer->mutex);
  wait_idle(writer);
  const int error = writer->error;
  if (error == 0 && size > 0) {
    writer->bytes = bytes;
    writer->size = size;
    writer->pending = true;
    pthread_cond_signal(&writer->changed);
  }
  pthread_mutex_unlock(&writer->mutex);
  return error;
}

int wait_for_stream_writer(StreamWriter* writer) {
  pthread_mutex_lock(&writer->mutex);
  wait_idle(writer);
  const int error = writer->error;
  pthread_mutex_unlock(&writer->mutex);
  return error;
}

int stop_stream_writer(StreamWriter* writer) {
  if (writer == nullptr) return 0;
  pthread_mutex_lock(&writer->mutex);
  wait_idle(writer);
  writer->stopping = true;
  pthread_cond_signal(&writer->changed);
  const int error = writer->error;
  pthread_mutex_unlock(&writer->mutex);
  pthread_join(writer->thread, nullptr);
  pthread_mutex_destroy(&writer->mutex);
  pthread_cond_destroy(&writer->changed);
  delete writer;
  return error;
}
