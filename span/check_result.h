// What a check of a set of floppies says: intact or damaged.
#pragma once

// VerifySet, VerifyDriveA and VerifyRecoverySet results.
constexpr int kSetIntact = 0;
constexpr int kSetDamaged = 1;
