// The round trips of vldstr po, for any reference source and translated source, shared by the
// tests of the example and of the translations that come with the project.
#ifndef VLDSTRC_TESTS_PO_ROUND_TRIP_H_
#define VLDSTRC_TESTS_PO_ROUND_TRIP_H_

#include <cstdint>
#include <string>
#include <vector>

// Checks both round trips through PO files in `encoding`: the template exported from
// `reference` imports back into the source that decompile writes for the reference's table,
// byte for byte; the PO file exported with `translation` imports into a source that compiles
// into the same table as `translation`. Both sources must compile (992 strings or more), and
// every string that is not empty in the reference must be so in the translation, as a PO file
// cannot hold an empty translation. Returns "" when both hold, otherwise what broke.
std::string check_po_round_trip(const std::vector<uint8_t>& reference,
                                const std::vector<uint8_t>& translation,
                                const std::string& encoding);

#endif  // VLDSTRC_TESTS_PO_ROUND_TRIP_H_
