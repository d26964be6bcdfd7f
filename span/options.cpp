// The writer's options, kept for the life of the process.
#include "span/options.h"

namespace span {

namespace {
bool g_readBack = true;
int g_recoveryFloppies = 0;
}  // namespace

void SetReadBackAfterWrite(bool on) { g_readBack = on; }
bool ReadBackAfterWrite() { return g_readBack; }

void SetRecoveryFloppies(int count) {
  g_recoveryFloppies = count < 0 ? 0 : count > kMaxRecoveryFloppies ? kMaxRecoveryFloppies : count;
}
int RecoveryFloppies() { return g_recoveryFloppies; }

}  // namespace span
