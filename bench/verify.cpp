// The long property run of verify over damaged sets: rounds of one floppy damaged in one of twelve ways, counting
// the rounds where verify named a floppy it had not shown wrong, called the damaged one good, or disagreed with read.
//
//   bench_verify [--rounds N] [--first SEED]
//
// Runs N rounds (default 400) from seed --first (default 1000) and prints, per
// kind of damage, the rounds and the wrong ones; every wrong round is printed
// with what verify said. Exits 1 when any round was wrong. Lines beginning with
// "summary\t" feed bench/run.sh.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/verify_rounds.h"

int main(int argc, char** argv) {
  int rounds = 400;
  unsigned first = 1000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--first") == 0) first = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
  }
  int perKind[kvtest::kDamageKinds] = {}, wrongPerKind[kvtest::kDamageKinds] = {};
  int wrong = 0, damaged = 0, withOriginal = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    kvtest::VerifyRound r = kvtest::RunVerifyRound(first + static_cast<unsigned>(i));
    ++perKind[r.kind];
    if (!r.readRestored) ++damaged;
    if (r.original) ++withOriginal;
    if (r.wrong.empty()) continue;
    ++wrong;
    ++wrongPerKind[r.kind];
    std::printf("round %u: %s on floppy %d of %d%s\n", r.seed, kvtest::DamageKindName(r.kind), r.damaged, r.floppies,
                r.original ? ", with the original" : "");
    for (const std::string& w : r.wrong) std::printf("  %s\n", w.c_str());
    std::printf("%s\n", r.text.c_str());
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-28s %8s %8s\n", "damage", "rounds", "wrong");
  for (int k = 0; k < kvtest::kDamageKinds; ++k)
    std::printf("%-28s %8d %8d\n", kvtest::DamageKindName(k), perKind[k], wrongPerKind[k]);
  std::printf("%d rounds (%d with the original, %d sets not restored by reading) in %.1f s: %d wrong\n", rounds,
              withOriginal, damaged, seconds, wrong);
  std::printf("summary\tverify property run\t%d rounds, %d wrong\t0 wrong wanted\n", rounds, wrong);
  return wrong == 0 ? 0 : 1;
}
