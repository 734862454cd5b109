// Compilation of a source held in memory into a table in memory, with the compiler's own code.
#ifndef VLDSTRC_MEMORY_COMPILE_H_
#define VLDSTRC_MEMORY_COMPILE_H_

#include <cstdint>
#include <vector>

#include "compiler.h"

// Compiles `source`, the bytes of a source string file, as vldstrc would; on kOk `table` holds
// the bytes that vldstrc writes.
CompileResult compile_in_memory(const std::vector<uint8_t>& source, std::vector<uint8_t>* table);

#endif  // VLDSTRC_MEMORY_COMPILE_H_
