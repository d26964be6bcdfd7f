// Verifying a set from its recovery floppy: every floppy checked by the CRC-32 of the recovery header.
#pragma once
#include <string>

#include "span/check_result.h"

namespace span {

// The menu's check of a set whose recovery floppy `recoveryFile` is in
// drive A:: every floppy of the set (data and recovery) is asked for and
// checked against the recovery header's CRC-32, one line each ("bonne",
// "endommagée", "absente"), then whether the set can be repaired
// ("réparable : 2 disquettes endommagées, 2 disquettes de secours").
// kSetIntact or kSetDamaged.
int VerifyRecoverySet(const std::string& recoveryFile);

}  // namespace span
