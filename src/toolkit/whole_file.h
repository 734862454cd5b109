// The inputs of the commands that hold what they read in memory (compare and po): a source or
// a PO catalog read up to a size far beyond any product's strings, so that a huge or endless
// input is refused instead of taking every byte of the machine's memory.
#ifndef VLDSTRC_WHOLE_FILE_H_
#define VLDSTRC_WHOLE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most an input of compare or po may hold: some three times a catalog of 200,000 strings.
constexpr size_t kMaxInputSize = 32 * 1024 * 1024;

// Why an input that went on past kMaxInputSize is refused, naming it as `shown`.
std::string input_too_large(const std::string& shown);

// Reads the file `name` whole into `bytes`. False when it cannot be opened or read, or holds
// more than kMaxInputSize bytes; `error` then says why, naming the file as `shown`.
bool read_whole_file(const char* name, const std::string& shown, std::vector<uint8_t>* bytes,
                     std::string* error);

#endif  // VLDSTRC_WHOLE_FILE_H_
