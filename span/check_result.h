// What a check of a set of floppies says: intact or damaged.
#pragma once

namespace span {

// VerifySet, VerifyDriveA and VerifyRecoverySet results.
constexpr int kSetIntact = 0;
constexpr int kSetDamaged = 1;

}  // namespace span
