# Kelvane: `make run` starts the program under Wine, `make test` runs every test level.
JOBS ?= $(shell nproc)
NATIVE := build/native
WIN32 := build/win32
CMAKE_NATIVE := cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_SANITIZE=ON
CMAKE_BENCH := cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release
CMAKE_WIN32 := cmake -S . -B $(WIN32) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake

.PHONY: all deps format-check native win32 test test-native test-win32 test-e2e run dist bench clean

all: native win32

deps:
	bash tools/setup-deps.sh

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
	@if [ -x tests/e2e/run.sh ]; then bash tests/e2e/run.sh; else echo "e2e: no end-to-end tests yet"; fi

format-check:
	bash tools/check-format.sh

test: format-check test-native test-win32 test-e2e

# make run FLOPPY=/media/floppy: drive A: is that folder; make run FILES="a b": files given to the program.
run: deps
	FLOPPY="$(FLOPPY)" FILES="$(FILES)" bash tools/run.sh

dist: win32
	@if [ -f tools/make-dist.sh ]; then bash tools/make-dist.sh; else echo "dist: not available yet"; exit 1; fi

bench: deps
	$(CMAKE_BENCH) >/dev/null
	cmake --build build/bench -j $(JOBS)
	bash bench/run.sh build/bench

clean:
	@if mountpoint -q build/floppy 2>/dev/null; then umount build/floppy; fi
	rm -rf build dist
