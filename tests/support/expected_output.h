// What vldstrc prints and writes, spelled out by hand as a user or a loader sees it, for the
// tests that check its output.
#ifndef VLDSTRC_TESTS_EXPECTED_OUTPUT_H_
#define VLDSTRC_TESTS_EXPECTED_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The number of strings a table must hold, as the product's version 3.4 expects.
inline constexpr size_t kRequiredStrings = 992;

inline constexpr char kBanner[] =
    "\nVeldra resource string compiler\n"
    " Compiles VLDDLL.STR into VLDRES.STR.  For Veldra version 3.4.\n";
inline constexpr char kCannotOpen[] = "\n **Can't open VLDDLL.STR!\n";
inline constexpr char kCannotCreate[] = "\n **Can't create VLDRES.STR!\n";
inline constexpr char kSeekError[] = "\n **Seek error on VLDRES.STR!\n";
inline constexpr char kReadError[] = "\n **Read error on VLDDLL.STR!\n";
inline constexpr char kWriteError[] = "\n **Write error on VLDRES.STR!\n";
inline constexpr char kHeaderError[] = "\n **Error -- bad seek or write to VLDRES.STR!\n";
inline constexpr char kCannotDelete[] = "\n **Can't delete VLDRES.STR!\n";

inline std::string too_many_message(size_t count) {
  return "\n **Warning:  There are more strings in file than there should be -- should be 992, "
         "are " +
         std::to_string(count) + ".\n";
}

inline std::string too_few_message(size_t count) {
  return "\n **Error -- insufficient strings in file -- should be 992, are " +
         std::to_string(count) + ".\n";
}

inline std::string success_message(size_t count) {
  return "\nVLDRES.STR successfully written from VLDDLL.STR (" + std::to_string(count) +
         " strings).\n";
}

// What a run says once when another has held the table's directory for about a second: with
// that run's process id, or without one (`pid` 0) where the system cannot tell it.
inline std::string waiting_message(long pid) {
  return "\nWaiting for another run writing in the directory of VLDRES.STR" +
         (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) + "...\n";
}

// `count` copies of `line` one after another, for sources of many alike lines.
inline std::string repeated(size_t count, const std::string& line) {
  std::string text;
  text.reserve(count * line.size());
  for (size_t i = 0; i < count; ++i) text += line;
  return text;
}

// Appends the `width` low bytes of `value`, least significant first.
inline void append_le(std::string* bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The 12 header bytes of a table of `string_count` strings and `data_bytes` bytes of them.
inline std::string table_header(uint32_t string_count, uint32_t data_bytes) {
  std::string header;
  append_le(&header, string_count, 4);
  append_le(&header, data_bytes, 4);
  append_le(&header, 3, 2);
  append_le(&header, 4, 2);
  return header;
}

// The table for `strings` in this order, laid out byte by byte as a loader reads it.
inline std::string table_of(const std::vector<std::string>& strings) {
  std::string area;
  for (const std::string& text : strings) area += text + '\0';
  return table_header(static_cast<uint32_t>(strings.size()), static_cast<uint32_t>(area.size())) +
         area;
}

#endif  // VLDSTRC_TESTS_EXPECTED_OUTPUT_H_
