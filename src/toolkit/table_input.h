// vldstr's inputs: files opened for the commands, and the tables of list, stats, decompile and
// verify opened, checked and spelled through the table reader, with what is wrong said once.
#ifndef VLDSTRC_TABLE_INPUT_H_
#define VLDSTRC_TABLE_INPUT_H_

#include <cstdint>
#include <cstdio>
#include <memory>

#include "output.h"
#include "table_reader.h"

// Closes an input file when the command is done with it; standard input stays open.
struct InputCloser {
  void operator()(FILE* file) const {
    if (file != stdin) std::fclose(file);
  }
};
using InputFile = std::unique_ptr<FILE, InputCloser>;

// The name that stands for standard input among a command's files.
extern const char kStandardInputName[];

// Whether `name` stands for standard input.
bool is_standard_input(const char* name);

// `name` as messages and reports show it: "<stdin>" for standard input, else quote_name's.
std::string shown_input_name(const char* name);

// `name` as reports take it, which quote it where they need to: "<stdin>" for standard input,
// else the name as given.
std::string report_name(const char* name);

// Opens `name` for reading, one read() per request, or takes standard input for "-"; on
// failure, or when it is the file the output writes, says why and returns nullptr.
FILE* open_input(Output* output, const char* name);

// Opens the table `name` and reads its header into `reader`; says why and returns
// kVldstrUsage when it cannot. Only a regular file will do: its size is checked against the
// header before any string is read, and a device or pipe has none (/dev/zero never ends).
int open_table(Output* output, const char* name, InputFile* file, TableReader* reader);

// Says why a read of the table `shown` stopped short: the system's reason, or that the file
// is shorter than when it was opened.
void report_table_read(Output* output, const char* shown, const TableRead& read);

// Says that the table `shown` is damaged, and how.
void report_damage(Output* output, const char* shown, TableDamage damage, const TableReader& reader,
                   uint64_t nul_count);

// Opens and checks a table, counting its 0x00 bytes into `nul_count` when `count_nuls`; says
// what is wrong and returns the exit status when it is not whole, kVldstrOk when it is.
int load_table(Output* output, const char* name, InputFile* file, TableReader* reader,
               bool count_nuls, uint64_t* nul_count);

// How spell_table_bytes spells the bytes it reads.
enum class Spelling {
  kCanonical,  // encode_escapes
  kLongLine,   // append_long_line_part: a decompiled line too long for the compiler
};

// Writes to `to` the spelling of the table's bytes from file offset `offset` up to `end`, or
// up to the first 0x00 on the way when `to_nul`, reading a block at a time, so that a string
// of any length takes the same memory. Returns the read that stopped short, else kRead.
TableRead spell_table_bytes(Output* output, FILE* to, TableReader* reader, uint64_t offset,
                            uint64_t end, bool to_nul, Spelling spelling);

// Says that the table holds more 0x00 bytes than strings, and what the product makes of that;
// the first extra piece begins at `offset`.
void report_extra_nuls(Output* output, const char* name, uint32_t count, uint64_t extra,
                       uint64_t offset);

#endif  // VLDSTRC_TABLE_INPUT_H_
