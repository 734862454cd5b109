// The inputs that the po commands and the acceptance lists read whole: a source, a PO catalog
// or a list held in memory as one run of bytes, of whatever size the file has.
#ifndef VLDSTRC_WHOLE_FILE_H_
#define VLDSTRC_WHOLE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"

// Reads the file `name` ("-" for standard input) whole into `bytes`. False when it cannot be
// opened or read, or is the file `output` (the command's output, when known); `error` then
// says why, naming the file as `shown`. Memory that runs out
// ends the read by std::bad_alloc, `bytes` left empty.
bool read_whole_file(const char* name, const std::string& shown, const FileIdentity& output,
                     std::vector<uint8_t>* bytes, std::string* error);

#endif  // VLDSTRC_WHOLE_FILE_H_
