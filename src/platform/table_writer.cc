// The choice of the table writer's fast calls, the same on every system.
#include "table_writer.h"

#include <cstdlib>
#include <cstring>

WriteSelection select_write_features(const char* forced_name) {
  WriteSelection selection;
  selection.forced_name = forced_name;
  // Empty is unset, as for the processor path's variable.
  if (forced_name == nullptr || *forced_name == '\0') return selection;
  selection.features = WriteFeatures{false, false, false, false};
  if (std::strcmp(forced_name, "plain") == 0) return selection;
  // A comma-separated list of the features kept, each named once at most.
  const char* name = forced_name;
  for (;;) {
    const char* comma = std::strchr(name, ',');
    const size_t length = comma == nullptr ? std::strlen(name) : static_cast<size_t>(comma - name);
    bool* feature = nullptr;
    if (length == 6 && std::strncmp(name, "thread", 6) == 0) {
      feature = &selection.features.thread;
    } else if (length == 8 && std::strncmp(name, "uncached", 8) == 0) {
      feature = &selection.features.uncached;
    } else if (length == 7 && std::strncmp(name, "reserve", 7) == 0) {
      feature = &selection.features.reserve;
    } else if (length == 4 && std::strncmp(name, "sync", 4) == 0) {
      feature = &selection.features.sync;
    }
    if (feature == nullptr || *feature) {
      selection.known = false;
      selection.features = WriteFeatures{false, false, false, false};
      return selection;
    }
    *feature = true;
    if (comma == nullptr) return selection;
    name = comma + 1;
  }
}

const WriteSelection& write_selection() {
  static const WriteSelection selection = select_write_features(std::getenv(kForceWriteVariable));
  return selection;
}
