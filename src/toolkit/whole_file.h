// The inputs that the po commands and the acceptance lists read whole: a source, a PO catalog
// or a list held in memory as one run of bytes, of whatever size the file has.
#ifndef VLDSTRC_WHOLE_FILE_H_
#define VLDSTRC_WHOLE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"

// The step at which a file could not be read whole, and the errno value the system gave (0 for
// kIsOutput).
enum class WholeFileStep {
  kOpen,
  kIsOutput,  // it is the command's output file, which the command would read as it writes it
  kRead,
};

struct WholeFileFault {
  WholeFileStep step;
  int error;
};

// Reads the file `name` ("-" for standard input) whole into `bytes`. False when it cannot be
// opened or read, or is the file `output` (the command's output, when known), with why in
// `fault`. Memory that runs out ends the read by std::bad_alloc, `bytes` left empty.
bool read_whole_file(const char* name, const FileIdentity& output, std::vector<uint8_t>* bytes,
                     WholeFileFault* fault);

// The message that says why the file shown as `shown` could not be read whole.
std::string describe_whole_file_fault(const std::string& shown, const WholeFileFault& fault);

#endif  // VLDSTRC_WHOLE_FILE_H_
