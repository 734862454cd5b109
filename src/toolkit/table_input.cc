/*
 * Opens the inputs of the commands, checks a table before its strings are used, and writes the
 * spelling of table bytes block by block. load_table builds on open_table, which builds on
 * open_input; each step prints its own reason for failing and hands back a status, so a caller
 * only passes that on. The reader that open_table fills is what the later steps read through.
 * spell_table_bytes prints no reason itself but returns the read that failed, for
 * report_table_read to word.
 */
#include "table_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "decompiler.h"
#include "device.h"
#include "escape_encoder.h"
#include "platform.h"
#include "table_text.h"
#include "text_format.h"

const char kStandardInputName[] = "-";

bool is_standard_input(const char* name) { return std::strcmp(name, kStandardInputName) == 0; }

std::string report_name(const char* name) {
  return is_standard_input(name) ? std::string("<stdin>") : std::string(name);
}

std::string shown_input_name(const char* name) {
  return is_standard_input(name) ? std::string("<stdin>") : quote_name(name);
}

// The stream comes back as a raw pointer, which the caller has to put into an InputFile or close
// itself, leaving stdin open.
FILE* open_input(Output* output, const char* name) {
  // Standard input is read as bytes, as every file is: no CR LF turned into LF on Windows.
  if (is_standard_input(name)) set_stream_binary(stdin);
  FILE* file = is_standard_input(name) ? stdin : open_file(name, "rb");
  if (file == nullptr) {
    print_error(output, "cannot open %s: %s", quote_name(name).c_str(), std::strerror(errno));
    return nullptr;
  }
  if (input_is_output(output, file, shown_input_name(name))) {
    // No InputFile owns the stream yet, so it is closed by hand, with the same exception for stdin
    // that InputCloser makes.
    if (file != stdin) std::fclose(file);
    return nullptr;
  }
  // The readers read in blocks of their own; the stream's buffer would only copy them again.
  std::setvbuf(file, nullptr, _IONBF, 0);
  use_stream_unlocked(file);
  return file;
}

// `file` takes the stream before any check, so the early returns need no close of their own. The
// reader works on that stream, so `file` has to stay open as long as `reader` is used.
int open_table(Output* output, const char* name, InputFile* file, TableReader* reader) {
  file->reset(open_input(output, name));
  if (*file == nullptr) return kVldstrUsage;
  const std::string shown = quote_name(name);
  FileStatus status;
  if (!status_of_open_file(::fileno(file->get()), &status)) {
    report_read_error(output, shown.c_str(), errno);
    return kVldstrUsage;
  }
  // On POSIX systems a directory can be opened for reading and only the read fails. Giving EISDIR
  // here yields the system's usual reason without trying a read.
  if (status.kind == FileKind::kDirectory) {
    report_read_error(output, shown.c_str(), EISDIR);
    return kVldstrUsage;
  }
  // Standard input passes when it is redirected from a regular file, and is refused when it is a
  // pipe or terminal.
  if (status.kind != FileKind::kRegular) {
    print_error(output,
                "cannot read %s as a table: not a regular file, so its size cannot be checked "
                "against its header",
                shown.c_str());
    return kVldstrUsage;
  }
  const TableRead read =
      open_table_reader(source_device_of_stream(file->get()), status.size, reader);
  if (!table_read_ok(read)) {
    report_table_read(output, shown.c_str(), read);
    return kVldstrUsage;
  }
  return kVldstrOk;
}

// `read.error` counts only for kFailed. Otherwise 0 is passed, which stands for a file that ended
// too early rather than for a system error.
void report_table_read(Output* output, const char* shown, const TableRead& read) {
  report_read_error(output, shown, read.status == TableReadStatus::kFailed ? read.error : 0);
}

void report_damage(Output* output, const char* shown, TableDamage damage, const TableReader& reader,
                   uint64_t nul_count) {
  print_error(output, "%s: damaged: %s", shown,
              describe_table_damage(damage, reader.header, reader.file_size, nul_count).c_str());
}

// A table that cannot be read gives kVldstrUsage, one that is read but damaged gives
// kVldstrFindings. `nul_count` must point to a counter even when `count_nuls` is false, because
// the damage path reads it.
int load_table(Output* output, const char* name, InputFile* file, TableReader* reader,
               bool count_nuls, uint64_t* nul_count) {
  const int opened = open_table(output, name, file, reader);
  if (opened != kVldstrOk) return opened;
  TableDamage damage = TableDamage::kNone;
  const TableRead read = check_table_file(reader, count_nuls, &damage, nul_count);
  if (!table_read_ok(read)) {
    report_table_read(output, quote_name(name).c_str(), read);
    return kVldstrUsage;
  }
  if (damage == TableDamage::kNone) return kVldstrOk;
  report_damage(output, quote_name(name).c_str(), damage, *reader, *nul_count);
  return kVldstrFindings;
}

// Needs `offset` <= `end`, since the unsigned difference would wrap otherwise. An empty range
// still makes one pass, with no read and `is_end` set.
TableRead spell_table_bytes(Output* output, FILE* to, TableReader* reader, uint64_t offset,
                            uint64_t end, bool to_nul, Spelling spelling) {
  // Room for a block and the few bytes of a UTF-8 sequence that the last block left undecided.
  std::vector<uint8_t> chunk(kTableReadBlockSize + 8);
  std::string text;
  EscapeEncoder encoder;
  // The first `carried` bytes of `chunk` are those the last pass left undecided; new bytes are
  // read in behind them. The count must stay within the 8 spare bytes, or a full block would
  // overrun the buffer.
  size_t carried = 0;
  for (;;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kTableReadBlockSize, end - offset));
    if (want > 0) {
      const TableRead read = read_table_bytes(reader, offset, chunk.data() + carried, want);
      if (!table_read_ok(read)) return read;
    }
    size_t size = carried + want;
    bool is_end = offset + want == end;
    if (to_nul) {
      // Only the new bytes are searched, as the carried ones were searched a pass earlier. The
      // size counts from the start of the chunk and leaves out the 0x00: with 2 bytes carried and
      // the 0x00 third among the new ones, it is 4.
      const void* nul = std::memchr(chunk.data() + carried, 0, want);
      if (nul != nullptr) {
        size = static_cast<size_t>(static_cast<const uint8_t*>(nul) - chunk.data());
        is_end = true;
      }
    }
    offset += want;
    text.clear();
    const size_t used = spelling == Spelling::kCanonical
                            ? encode_escapes_part(&encoder, chunk.data(), size, is_end, &text)
                            : append_long_line_part(chunk.data(), size, is_end, &text);
    write_to(output, to, text);
    // Once the output has failed, spelling the rest would be wasted work. The result is still
    // kTableReadOk because no read failed, so the caller learns of the write error from `output`.
    if (is_end || (to == output->out && output_failed(*output))) {
      return kTableReadOk;
    }
    // With 100 bytes in the chunk and 98 used, the last 2 move to the front and the next block
    // completes their sequence. The two ranges may overlap, hence memmove.
    carried = size - used;
    std::memmove(chunk.data(), chunk.data() + used, carried);
  }
}

// `count` must be at least 1, or `count - 1` wraps. A count of 992 with one extra says "1 more
// 0x00 byte than the header's 992 strings" and names string 991 as the last one.
void report_extra_nuls(Output* output, const char* name, uint32_t count, uint64_t extra,
                       uint64_t offset) {
  const std::string beyond = extra == 1 ? format_text("last piece, from offset %llu on, lies",
                                                      static_cast<unsigned long long>(offset))
                                        : format_text("last %llu pieces, from offset %llu on, lie",
                                                      static_cast<unsigned long long>(extra),
                                                      static_cast<unsigned long long>(offset));
  print_error(output,
              "%s: %s than the header's %s: a string held a 0x00 byte, so the strings behind it "
              "stand that many numbers higher than in their source, and the %s beyond string %u",
              name, counted(extra, "more 0x00 byte").c_str(), counted(count, "string").c_str(),
              beyond.c_str(), count - 1);
}
