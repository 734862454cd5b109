// The table writer on Windows: none of its fast calls, so that the table is written plainly,
// by the descriptor's own device, one block after the other.
#include "table_writer.h"

bool reserve_file_space(int fd, uint64_t size) {
  static_cast<void>(fd);
  static_cast<void>(size);
  return false;
}

bool release_reserved_space(int fd) {
  static_cast<void>(fd);
  return true;
}

TableWriter* start_table_writer(int fd, const WriteFeatures& features) {
  static_cast<void>(fd);
  static_cast<void>(features);
  return nullptr;
}

TableWriter* start_table_writer_syncing_every(int fd, const WriteFeatures& features,
                                              uint64_t sync_step) {
  static_cast<void>(sync_step);
  return start_table_writer(fd, features);
}

TableDevice table_writer_device(TableWriter* writer) {
  static_cast<void>(writer);
  return TableDevice{};
}

int stop_table_writer(TableWriter* writer) {
  static_cast<void>(writer);
  return 0;
}
