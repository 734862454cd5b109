// Whole files for the commands that hold what they read in memory (po): a source or a PO
// catalog read to its end, of any size. An endless input grows until the memory runs out,
// which the allocator reports as for any other allocation.
#ifndef VLDSTRC_WHOLE_FILE_H_
#define VLDSTRC_WHOLE_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

// Reads the file `name` whole into `bytes`. False when it cannot be opened or read; `error`
// then says why, naming the file as `shown`.
bool read_whole_file(const char* name, const std::string& shown, std::vector<uint8_t>* bytes,
                     std::string* error);

#endif  // VLDSTRC_WHOLE_FILE_H_
