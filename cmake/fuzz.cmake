# The fuzz build: the portable core and the libFuzzer targets of tests/fuzz,
# built natively with clang, AddressSanitizer and UBSan, in a build folder of
# its own, from the same tree. The product's builds are not affected.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz build needs clang (libFuzzer): configure with CMAKE_CXX_COMPILER=clang++")
endif()
if(KELVANE_WIN32)
  message(FATAL_ERROR "The fuzz build is native only")
endif()

# Every library gets the fuzzer's coverage; the targets link libFuzzer itself.
add_compile_options(-g -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)

find_package(ZLIB REQUIRED)

# The portable libraries, exactly as the native build declares them.
add_subdirectory(texts)
add_subdirectory(platform)
add_subdirectory(util)
add_subdirectory(history)
add_subdirectory(floppyimg)
add_subdirectory(console)
add_subdirectory(compress)
add_subdirectory(span)
add_subdirectory(recovery)
add_subdirectory(install)
add_subdirectory(sim)
# The simulated floppies and the scripted user are the targets' bench, not
# what they try: their branches would only be noise in the coverage.
target_compile_options(kv_sim PRIVATE -fno-sanitize=fuzzer-no-link)
add_subdirectory(tests/fuzz)

kv_check_warnings(${PROJECT_SOURCE_DIR})
