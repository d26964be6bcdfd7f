// The test bench of the spanning flows: gzip files of a chosen length.
#include "tests/support/span_rig.h"

using namespace codec;
using namespace console;
using namespace span;

namespace kvtest {

bool MakeGzipOfLength(const std::string& path, int64_t length, std::string& original, const std::string& scratch) {
  // Noise does not compress: the stream is its input plus a small overhead
  // that grows with it, so a few corrections of the input length land on
  // the exact stream length.
  int64_t input = length - 64;
  for (int tries = 0; tries < 200 && input > 0; ++tries) {
    original = sim::MakeBytes(static_cast<size_t>(input), 7, false);
    if (!sim::WriteBytes(scratch, original)) return false;
    if (!codec::CompressFile("gzip", scratch.c_str(), path.c_str(), nullptr)) return false;
    int64_t got = sim::FileSize(path);
    if (got == length) return true;
    int64_t step = length - got;
    if (step > 1 || step < -1) step /= 2;  // halve big steps: overhead moves with the input
    input += step;
  }
  return false;
}

bool WriteExampleSet(SpanRig& rig, ExampleSet& set) {
  set.gz = sim::JoinPath(rig.sources, "lettre.txt.gz");
  if (!MakeGzipOfLength(set.gz, 3000000, set.original, sim::JoinPath(rig.tmp.Path(), "lettre.raw"))) return false;
  set.floppies = {rig.InsertBlank()};
  size_t before = rig.user.Blanks().size();
  rig.Drop({set.gz});
  for (size_t i = before; i < rig.user.Blanks().size(); ++i) set.floppies.push_back(rig.user.Blanks()[i]);
  return set.floppies.size() == 3;
}

}  // namespace kvtest
