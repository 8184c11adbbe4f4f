# Front door of the build: `make` builds, `make test` builds and runs every test.
BUILD    ?= build
SANITIZE ?= 0
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
PROGRAMS := katuvc katuvb tolix huepick katuva

# Debian packages the build and the tests need, with the file that shows each is there.
NEED_PKGS := cmake:/usr/bin/cmake g++:/usr/bin/g++ libgtest-dev:/usr/include/gtest/gtest.h \
             tmux:/usr/bin/tmux mtools:/usr/bin/mdir dosfstools:/usr/sbin/mkfs.fat \
             clang:/usr/bin/clang++ \
             libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a
# katuva's images and captures: partition tables, ISO and ZIP, libdsk floppies, and the tools
# its tests make such images with.
KATUVA_SOURCE_PKGS := libblkid-dev:/usr/include/blkid/blkid.h libarchive-dev:/usr/include/archive.h libdsk-utils:/usr/bin/dsktrans xorriso:/usr/bin/xorriso zip:/usr/bin/zip fdisk:/usr/sbin/sfdisk dosfstools:/usr/sbin/mkfs.fat mtools:/usr/bin/mdir
NEED_PKGS += $(KATUVA_SOURCE_PKGS)
MISSING   := $(foreach p,$(NEED_PKGS),$(if $(wildcard $(lastword $(subst :, ,$(p)))),,$(firstword $(subst :, ,$(p)))))

.PHONY: all deps configure test demo clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
ifneq ($(strip $(MISSING)),)
	@if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	  echo "installing: $(MISSING)"; \
	  DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(MISSING) >/dev/null; \
	else \
	  echo "missing packages, install them with: sudo apt-get install $(MISSING)"; exit 1; \
	fi
endif

configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) -DSANITIZE=$(if $(filter 1 ON on yes,$(SANITIZE)),ON,OFF); fi

# Every test of the build folder, then (unless FUZZ_SHORT=0) a short run of every fuzzing
# harness.
FUZZ_SHORT ?= 1
test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
ifneq ($(FUZZ_SHORT),0)
	$(MAKE) fuzz-short
endif

demo: all
	bash examples/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)

# Installs the five programs and their manual pages under $(DESTDIR)$(PREFIX).
.PHONY: install fuzz-build fuzz fuzz-short
install: all
	install -d $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/man/man1
	install -m 755 $(addprefix $(BUILD)/,$(PROGRAMS)) $(DESTDIR)$(PREFIX)/bin/
	install -m 644 doc/*.1 $(DESTDIR)$(PREFIX)/share/man/man1/

# The libFuzzer harnesses of tests/fuzz, built with clang in a folder of their own.
fuzz-build:
	@if [ ! -f $(FUZZ_BUILD)/CMakeCache.txt ]; then \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DFUZZ=ON; fi
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

# Runs every harness for FUZZ_SECONDS seconds (all at once); fuzz-short is the CI run.
fuzz: fuzz-build
	bash tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	bash tests/fuzz/run.sh $(FUZZ_BUILD) 20
