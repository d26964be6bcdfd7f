// The identifier of the calling thread.
#pragma once
#include <cstdint>

namespace kv {

uint32_t CurrentThreadId();

}  // namespace kv
