#include <cstring>
#include <string>

#include "commands.h"
#include "escape_encoder.h"
#include "product.h"
#include "table_input.h"

namespace {

// Writes `value` in decimal into `text`, right-aligned in `width` columns as printf's "%*llu"
// writes it; returns the position behind it. `text` has room for width + 20 characters. Two
// digits a step, since list writes three numbers for each of millions of strings.
char* put_number(char* text, uint64_t value, int width) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // The digits are written in place from the last on, once their count is known: a copy of a
  // few bytes through memcpy would be a call for each number.
  int length = 1;
  for (uint64_t rest = value; rest >= 10; rest /= 10) ++length;
  for (int pad = width - length; pad > 0; --pad) *text++ = ' ';
  char* const end = text + length;
  char* last = end;
  while (value >= 100) {
    const unsigned pair = static_cast<unsigned>(value % 100) * 2;
    value /= 100;
    *--last = kPairs[pair + 1];
    *--last = kPairs[pair];
  }
  if (value >= 10) {
    *--last = kPairs[value * 2 + 1];
    *--last = kPairs[value * 2];
  } else {
    *--last = static_cast<char>('0' + value);
  }
  return end;
}

// Appends the number, offset and length of string `index`, the piece `piece`, in their
// columns, and the quote that opens its text.
void append_place(uint32_t index, const TablePiece& piece, std::string* out) {
  char place[80];
  char* end = put_number(place, index, 4);
  *end++ = ' ';
  end = put_number(end, piece.offset, 7);
  *end++ = ' ';
  end = put_number(end, piece.length, 5);
  *end++ = ' ';
  *end++ = '"';
  out->append(place, static_cast<size_t>(end - place));
}

}  // namespace

// list: prints every string the header counts, as the product finds it.
int cmd_list(const Arguments& arguments, Output* output) {
  const char* name = file_or(arguments, 0, kTableName);
  const std::string shown = quote_name(name);
  InputFile file;
  TableReader reader;
  uint64_t nuls = 0;
  const int status = load_table(output, name, &file, &reader, true, &nuls);
  if (status != kVldstrOk) return status;
  const uint32_t count = reader.header.string_count;
  use_output_writer(output);
  std::string pending;
  for (uint32_t index = 0; index < count; ++index) {
    TablePiece piece;
    const TableRead read = next_table_piece(&reader, &piece);
    if (!table_read_ok(read)) {
      report_table_read(output, shown.c_str(), read);
      return kVldstrUsage;
    }
    append_place(index, piece, &pending);
    if (piece.bytes != nullptr) {
      EscapeEncoder encoder;
      encode_escapes_part(&encoder, piece.bytes, piece.length, true, &pending);
    } else {
      write_pending(output, &pending, true);
      const TableRead spelt =
          spell_table_bytes(output, output->out, &reader, piece.offset, piece.offset + piece.length,
                            false, Spelling::kCanonical);
      if (!table_read_ok(spelt)) {
        report_table_read(output, shown.c_str(), spelt);
        return kVldstrUsage;
      }
    }
    pending.append("\"\n");
    write_pending(output, &pending, false);
    if (output_failed(*output)) return kVldstrUsage;
  }
  write_pending(output, &pending, true);
  if (output_failed(*output)) return kVldstrUsage;
  if (nuls > count) {
    report_extra_nuls(output, shown.c_str(), count, nuls - count,
                      reader.block_offset + reader.begin);
  }
  return kVldstrOk;
}
