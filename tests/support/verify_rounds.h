// A property run of verify over damaged sets: each round writes a set, damages one floppy in one of twelve ways,
// then checks that verify names only floppies it has shown wrong and says intact exactly when reading restores it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

// The twelve kinds of damage, one floppy at a time.
constexpr int kDamageKinds = 12;
const char* DamageKindName(int kind);

struct VerifyRound {
  uint32_t seed = 0;
  int kind = 0;
  int floppies = 0;  // in the set as written
  int damaged = 0;   // the floppy damaged, from 1
  bool original = false;
  bool readOk = false;             // reading ended with a restored file
  bool readRestored = false;       // and that file is the one written
  bool intact = false;             // verify's result
  std::vector<std::string> wrong;  // what verify said that is not true (empty: a correct round)
  std::string text;                // the console of the verify, for a failure message
};

// Runs one round with its own floppies in a temporary folder.
VerifyRound RunVerifyRound(uint32_t seed);

}  // namespace kvtest
