// The console texts of vldstrc, written out as a user sees them, for the tests that run it.
#ifndef VLDSTRC_TESTS_EXPECTED_MESSAGES_H_
#define VLDSTRC_TESTS_EXPECTED_MESSAGES_H_

#include <cstddef>
#include <string>

// Holds the console output as literal text, so a test can compare a whole run's output byte for
// byte. Fixed texts are constants, and the texts that carry a count are functions that splice in
// the number. A wording changed in the program has to be changed here too, or those comparisons
// fail.
inline constexpr char kBanner[] =
    "\nVeldra resource string compiler\n"
    " Compiles VLDDLL.STR into VLDRES.STR.  For Veldra version 3.4.\n";
inline constexpr char kCannotOpen[] = "\n **Can't open VLDDLL.STR!\n";
inline constexpr char kCannotCreate[] = "\n **Can't create VLDRES.STR!\n";
inline constexpr char kSeekError[] = "\n **Seek error on VLDRES.STR!\n";
inline constexpr char kReadError[] = "\n **Read error on VLDDLL.STR!\n";
inline constexpr char kWriteError[] = "\n **Write error on VLDRES.STR!\n";
inline constexpr char kHeaderError[] = "\n **Error -- bad seek or write to VLDRES.STR!\n";

// Only the count found varies. The required 992 is part of the literal, here and in
// too_few_message, so 993 gives "should be 992, are 993."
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

#endif  // VLDSTRC_TESTS_EXPECTED_MESSAGES_H_
