// What a string table is for: the product version it serves and the files of a compilation.
// Both programs take these from here; none of them changes at run time.
#ifndef VLDSTRC_PRODUCT_H_
#define VLDSTRC_PRODUCT_H_

#include <cstdint>

// The source string file and the compiled table, in the current directory.
constexpr char kSourceName[] = "VLDDLL.STR";
constexpr char kTableName[] = "VLDRES.STR";

// The product version the table is compiled for: printed in the banner, stored in the header.
constexpr uint16_t kVersionMajor = 3;
constexpr uint16_t kVersionMinor = 4;

// Version 3.4 of the product expects this many strings; fewer fail the run, more warn.
constexpr uint32_t kExpectedStringCount = 992;

#endif  // VLDSTRC_PRODUCT_H_
