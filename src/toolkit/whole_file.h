// Whole files for the commands that hold what they read in memory (compare and po): a source
// or a PO catalog of a product's strings, read up to a size that keeps their memory small, so
// that a huge or endless input is refused instead of taking every byte of memory.
#ifndef VLDSTRC_WHOLE_FILE_H_
#define VLDSTRC_WHOLE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most a whole file may hold: some eighty times the product's 992 strings.
constexpr size_t kMaxWholeFileSize = 2 * 1024 * 1024;

// Reads the file `name` whole into `bytes`. False when it cannot be opened or read, or holds
// more than kMaxWholeFileSize bytes; `error` then says why, naming the file as `shown`.
bool read_whole_file(const char* name, const std::string& shown, std::vector<uint8_t>* bytes,
                     std::string* error);

#endif  // VLDSTRC_WHOLE_FILE_H_
