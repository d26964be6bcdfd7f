# Kelvane: `make run` starts the program under Wine, `make test` runs every test level.
JOBS ?= $(shell nproc)
NATIVE := build/native
WIN32 := build/win32
# The test targets build with every warning an error; a build made for them keeps that setting.
WERROR :=
CMAKE_NATIVE = cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_SANITIZE=ON $(WERROR)
CMAKE_BENCH = cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release
CMAKE_WIN32 = cmake -S . -B $(WIN32) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake $(WERROR)
# The fuzz build: the same tree, built with clang (see cmake/fuzz.cmake).
FUZZ := build/fuzz
CMAKE_FUZZ = cmake -S . -B $(FUZZ)/cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKELVANE_FUZZ=ON $(WERROR)
# Seconds of each fuzz target in make fuzz (all of them run at once), and the
# processes shared among them, each target's share by the cost of its runs:
# by default the machine's cores (make test gives each target 20 seconds and
# one process).
FUZZ_SECONDS ?= 180
FUZZ_WORKERS ?= $(shell nproc)

.PHONY: all deps deps-test format-check script-check include-check text-check native win32 test test-native test-win32 test-e2e run dist bench clean \
  fuzz-build fuzz test-fuzz fuzz-seeds

all: native win32

test test-native test-fuzz test-win32 test-e2e: WERROR := -DKELVANE_WERROR=ON

deps:
	bash tools/setup-deps.sh

# The packages of the builds, and those only the tests use.
deps-test:
	bash tools/setup-deps.sh --test

native: deps
	$(CMAKE_NATIVE) >/dev/null
	cmake --build $(NATIVE) -j $(JOBS)

win32: deps
	$(CMAKE_WIN32) >/dev/null
	cmake --build $(WIN32) -j $(JOBS)

test-native: native
	cd $(NATIVE) && ctest --output-on-failure -j $(JOBS)

test-win32: win32
	bash tools/wine-prefix.sh
	cd $(WIN32) && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j 4; \
	  rc=$$?; WINEPREFIX=$(CURDIR)/build/wineprefix wineserver -k 2>/dev/null; exit $$rc

test-e2e: win32
	bash tests/e2e/run.sh

fuzz-build: deps
	$(CMAKE_FUZZ) >/dev/null
	cmake --build $(FUZZ)/cmake -j $(JOBS)

fuzz: fuzz-build
	FUZZ_WORKERS=$(FUZZ_WORKERS) bash tools/fuzz.sh $(FUZZ) $(FUZZ_SECONDS)

test-fuzz: fuzz-build
	FUZZ_WORKERS=1 bash tools/fuzz.sh $(FUZZ) 20

# Writes the seed corpora kept in tests/fuzz/corpus anew, with the program's own compressor and writer.
fuzz-seeds: fuzz-build
	rm -rf tests/fuzz/corpus
	$(FUZZ)/cmake/tests/fuzz/fuzz_make_seeds . tests/fuzz/corpus

format-check:
	bash tools/check-format.sh

# shellcheck -S warning over every shell script.
script-check:
	bash tools/check-scripts.sh

# No string or character literal holding a byte above 127: the program's texts live in texts/ (texts/README.md).
text-check:
	bash tools/check-texts.sh

# No folder of the product whose files include each other in a cycle (tools/check-includes.sh names it).
include-check:
	bash tools/check-includes.sh

# The native and fuzz runs are framed by a check that they leave nothing at the machine's root or in
# the home folder (their files go to build/ and the system's temporary folder).
test: deps-test format-check script-check include-check text-check
	bash tools/outside-check.sh save build/outside-before.txt
	$(MAKE) test-native test-fuzz
	bash tools/outside-check.sh compare build/outside-before.txt
	$(MAKE) test-win32 test-e2e

# make run FLOPPY=/media/floppy: drive A: is that folder; make run FILES="a b": files given to the program
# (FLOPPY and FILES reach tools/run.sh through the environment, as make exports them, quotes and all).
run: deps
	bash tools/run.sh

# The distribution needs the program and its help file only, not the tests.
dist: deps
	$(CMAKE_WIN32) >/dev/null
	cmake --build $(WIN32) -j $(JOBS) --target kelvane kv_help
	bash tools/make-dist.sh

bench: deps
	$(CMAKE_BENCH) >/dev/null
	cmake --build build/bench -j $(JOBS)
	bash bench/run.sh build/bench

# Refused while make run runs (it holds the lock); the floppies' tmpfs mounts are let go first.
RUN_LOCK := build/wineprefix-run.run-lock
clean:
	@if [ -e $(RUN_LOCK) ] && ! flock -n $(RUN_LOCK) true; then \
	  echo "make clean: make run is running ($$(cat $(RUN_LOCK))): close its window first"; exit 1; fi
	@for m in build/floppy build/floppies/disk-*; do if mountpoint -q "$$m" 2>/dev/null; then umount "$$m"; fi; done
	rm -rf build dist
