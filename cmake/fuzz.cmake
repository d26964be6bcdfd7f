# The fuzz build: the portable core and the libFuzzer targets of tests/fuzz,
# built natively with clang, AddressSanitizer and UBSan, in a build folder of
# its own. The product's builds are not affected.
#
# clang has no execution charset but UTF-8, so it cannot take the other builds'
# -fexec-charset=CP1252. This build is configured on the copy of the sources
# that tools/fuzz-sources.sh keeps in CP1252 (make fuzz-build does both):
# clang takes the bytes of the literals as they stand, and the program's texts
# are the same Windows-1252 bytes as in the product.
set(KELVANE_SOURCES_CP1252 OFF CACHE BOOL "The sources configured are the CP1252 copy made by tools/fuzz-sources.sh")
if(NOT KELVANE_SOURCES_CP1252)
  message(FATAL_ERROR "The fuzz build is configured on the CP1252 copy of the sources: use make fuzz-build")
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz build needs clang (libFuzzer): configure with CMAKE_CXX_COMPILER=clang++")
endif()
if(KELVANE_WIN32)
  message(FATAL_ERROR "The fuzz build is native only")
endif()

# The literals' CP1252 bytes are not UTF-8: clang says so for each one (the other warnings
# come from kv_warnings).
add_compile_options(-Wno-invalid-source-encoding)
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
