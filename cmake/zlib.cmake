# zlib for the win32 build, compiled here from Debian's source of the same release as the packaged static
# library (libz-mingw-w64-dev): the same deflate, so the same bytes on the floppies (tests/unit/golden_test.cpp
# checks it), but about a tenth faster under 32 bits than the packaged build (bench/window.sh measures the
# write). The archive is fetched once per build folder and checked against its SHA-256 before anything of it
# is compiled; when it cannot be had (no network, another checksum), the packaged library is used, and the
# configuration says so.
#
# Defines ZLIB::ZLIB when the source is there; the caller falls back to find_package(ZLIB) otherwise.
set(KELVANE_ZLIB_SOURCE "" CACHE PATH "zlib 1.2.13 source folder for the win32 build (empty: fetched from Debian)")

set(_kv_zlib_archive zlib_1.2.13.dfsg.orig.tar.bz2)
set(_kv_zlib_sha256 71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1)
set(_kv_zlib_url http://deb.debian.org/debian/pool/main/z/zlib/${_kv_zlib_archive})
set(_kv_zlib_files adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees
                   trees uncompr zutil)

function(_kv_zlib_fetch out)
  set(deps ${CMAKE_BINARY_DIR}/_deps)
  set(src ${deps}/zlib-1.2.13.dfsg)
  if(EXISTS ${src}/deflate.c AND EXISTS ${deps}/zlib.checked)
    set(${out} ${src} PARENT_SCOPE)
    return()
  endif()
  set(archive ${deps}/${_kv_zlib_archive})
  if(EXISTS ${archive})
    file(SHA256 ${archive} have)
  endif()
  if(NOT have STREQUAL _kv_zlib_sha256)
    message(STATUS "zlib: fetching ${_kv_zlib_url}")
    file(DOWNLOAD ${_kv_zlib_url} ${archive} STATUS status TIMEOUT 60 INACTIVITY_TIMEOUT 15)
    list(GET status 0 code)
    if(NOT code EQUAL 0)
      list(GET status 1 why)
      file(REMOVE ${archive})
      message(STATUS "zlib: the source could not be fetched (${why}): the packaged static library is used")
      return()
    endif()
    file(SHA256 ${archive} have)
  endif()
  if(NOT have STREQUAL _kv_zlib_sha256)
    file(REMOVE ${archive})
    message(STATUS "zlib: the fetched archive is not the expected one (SHA-256 ${have}): the packaged static "
                   "library is used")
    return()
  endif()
  file(REMOVE_RECURSE ${src})
  file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${deps})
  if(NOT EXISTS ${src}/deflate.c)
    message(STATUS "zlib: ${archive} holds no zlib-1.2.13.dfsg/deflate.c: the packaged static library is used")
    return()
  endif()
  file(TOUCH ${deps}/zlib.checked)
  set(${out} ${src} PARENT_SCOPE)
endfunction()

set(_kv_zlib_src ${KELVANE_ZLIB_SOURCE})
if(NOT _kv_zlib_src)
  _kv_zlib_fetch(_kv_zlib_src)
endif()
if(_kv_zlib_src)
  list(TRANSFORM _kv_zlib_files PREPEND ${_kv_zlib_src}/ OUTPUT_VARIABLE _kv_zlib_sources)
  list(TRANSFORM _kv_zlib_sources APPEND .c)
  add_library(kv_zlib STATIC ${_kv_zlib_sources})
  target_include_directories(kv_zlib SYSTEM PUBLIC ${_kv_zlib_src})
  # Not our code: no warnings of ours (kv_check_warnings skips it). -O2 after the build type's -O3: measured
  # faster for deflate's loops in 32 bits.
  target_compile_options(kv_zlib PRIVATE -w -O2)
  set_target_properties(kv_zlib PROPERTIES KV_FOREIGN ON)
  add_library(ZLIB::ZLIB ALIAS kv_zlib)
  message(STATUS "zlib: compiled from ${_kv_zlib_src}")
endif()
