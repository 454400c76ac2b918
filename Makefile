# DotSign: `make run` to build and start the application, `make test` to build and run every test.
BUILD      ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
# Sites in the sites bench (3 virtual cards each) and its agents' idle spell in seconds.
BENCH_SITES ?= 100
BENCH_SITES_IDLE ?= 60
GENERATOR  := -G Ninja
CMAKE_COMMON := -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
JOBS       ?= $(shell nproc)
# Tests at a time: most of them wait (timers, line speeds, sockets, the
# browser) rather than compute, so four per core keep the cores busy.
TEST_JOBS  ?= $(shell echo $$(( $(JOBS) * 4 )))
# Compiler cache shared between clones: paths are hashed relative to the clone.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 5G
# Lets ccache serve compilations that use a precompiled header (cmake/DotSign.cmake).
export CCACHE_SLOPPINESS ?= pch_defines,time_macros,include_file_mtime,include_file_ctime

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

PKG_BUILD ?= build-pkg

.PHONY: all deps configure build run test bench soak fuzz package package-test screenshots translations clean format

all: build

deps:
	bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOTSIGN_TESTS=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/dotsign

# The sanitizer build. -g1 keeps what ASan/UBSan stacks show (functions,
# inlined calls, files and lines) and compiles a quarter faster into objects
# 40% smaller than -g; `rm -rf build-test; make test TEST_DEBUG=-g` gives a
# build whose locals a debugger can show. lld links the large ASan programs
# with a third of the processor time of ld.bfd.
TEST_DEBUG ?= -g1
$(TEST_BUILD)/build.ninja:
	cmake -S . -B $(TEST_BUILD) $(GENERATOR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 $(TEST_DEBUG)" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
	  -DDOTSIGN_SANITIZE=ON -DDOTSIGN_WERROR=ON

test: deps $(TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure --no-tests=error --output-junit results.xml -j $(TEST_JOBS); \
	  rc=$$?; python3 $(CURDIR)/tests/support/skipped.py results.xml; exit $$rc
	@if [ "$$CI" = true ]; then $(MAKE) --no-print-directory package-test; fi

# Builds the Debian package, installs it with apt, starts the installed
# application and exports with the installed CLI (run by `make test` when CI=true).
package-test: package
	bash tests/package/install_test.sh $(PKG_BUILD)

$(BENCH_BUILD)/build.ninja:
	cmake -S . -B $(BENCH_BUILD) $(GENERATOR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DDOTSIGN_BENCH=ON -DDOTSIGN_TESTS=OFF

bench: deps $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@set -e; ran=0; for src in bench/bench_*.cpp; do \
	  b=$(BENCH_BUILD)/bench/$$(basename $$src .cpp); ran=$$((ran + 1)); \
	  QT_QPA_PLATFORM=offscreen "$$b" --benchmark_out="$$b.json" --benchmark_out_format=json; \
	  if grep -q '"error_occurred": true' "$$b.json"; then \
	    echo "bench: $$b stopped with an error:"; grep '"error_message"' "$$b.json"; exit 1; fi; \
	done; [ $$ran -gt 0 ] || { echo "bench: no benchmark programs"; exit 1; }
	timeout 900 bash bench/bench_service.sh $(BENCH_BUILD)/cli/dotsign-cli
	timeout 1800 bash bench/bench_sites.sh --agents $(BENCH_SITES) --idle $(BENCH_SITES_IDLE) $(BENCH_BUILD)/cli/dotsign-cli

SOAK_BUILD ?= build-soak

# The soak build: optimised, no sanitizers (its memory figures must mean
# something), laid out like the others so ccache serves the libraries;
# tests/soak/soak.cmake adds the soak programs to it.
$(SOAK_BUILD)/build.ninja:
	cmake -S . -B $(SOAK_BUILD) $(GENERATOR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DDOTSIGN_TESTS=OFF \
	  -DCMAKE_PROJECT_DotSign_INCLUDE=$(CURDIR)/tests/soak/soak.cmake

# 500 downloads with faults against the virtual card, then the main window
# driven offscreen; each prints its figures and fails on a breach (not part
# of `make test`; about 25 minutes).
soak: deps $(SOAK_BUILD)/build.ninja
	cmake --build $(SOAK_BUILD) -j $(JOBS) --target soak_download soak_app
	QT_QPA_PLATFORM=offscreen $(SOAK_BUILD)/soak/soak_download $(SOAK_DOWNLOADS)
	QT_QPA_PLATFORM=offscreen $(SOAK_BUILD)/soak/soak_app

$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDOTSIGN_FUZZ=ON -DDOTSIGN_TESTS=OFF

# Runs every fuzz target for FUZZ_SECONDS each (fuzz/run.sh).
fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

$(PKG_BUILD)/build.ninja:
	cmake -S . -B $(PKG_BUILD) $(GENERATOR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DDOTSIGN_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr

# A Debian package of the release build (dotsign_<version>_<arch>.deb in build-pkg/).
package: deps $(PKG_BUILD)/build.ninja
	cmake --build $(PKG_BUILD) -j $(JOBS)
	bash packaging/make-man.sh $(PKG_BUILD)/cli/dotsign-cli $(PKG_BUILD)/app/dotsign $(PKG_BUILD)/man
	cd $(PKG_BUILD) && cpack -G DEB

# The manual's pictures (docs/manual/*.png), taken from the real windows on a virtual screen.
screenshots: build
	bash scripts/screenshots.sh $(BUILD)

# Refreshes translations/dotsign_en.ts from the sources (new texts appear as unfinished).
translations: deps
	/usr/lib/qt6/bin/lupdate -I . -no-obsolete -locations none -source-language zh_CN -target-language en \
	  app editor project render protocol exchange link download fleet usbdisk sim service -ts translations/dotsign_en.ts

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(PKG_BUILD) $(SOAK_BUILD)
