#include "line_sources.h"

uint32_t Random::below(uint32_t bound) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<uint32_t>((state >> 33) % bound);
}

std::vector<ScanPath> available_scan_paths() {
  std::vector<ScanPath> paths;
  for (const ScanPath path : kScanPaths) {
    if (scan_path_available(path)) paths.push_back(path);
  }
  return paths;
}

std::string random_line_source(uint32_t seed, size_t size) {
  static const char* const kPieces[] = {
      "\n",  "\r\n", "\r",   "\\",  "\\x",  "\\x4", "\\x41", "\\1", "\\12",     "\\123",
      "\\n", "\\\\", "\\\"", "\\q", "\x1A", "x",    "ab",    " ",   "\xC3\xA9",
  };
  Random random{seed};
  std::string source;
  while (source.size() < size) {
    const uint32_t choice = random.below(40);
    if (choice < 19) {
      source += kPieces[choice];
    } else if (choice < 21) {
      source += '\0';
    } else if (choice < 23) {
      // Runs that end lines around the 64 bytes of a word and the 128 of a fixed copy, and
      // now and then past the line length limit.
      const uint32_t lengths[] = {40, 62, 63, 64, 65, 127, 128, 129, 200, 8190, 8191, 9000};
      source += std::string(lengths[random.below(12)], 'r');
    } else {
      source += static_cast<char>('a' + random.below(26));
    }
  }
  if (random.below(2) == 0) source += '\x1A';
  return source;
}
