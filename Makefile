# Front door of the build: `make` builds, `make test` builds and runs every test.
BUILD    ?= build
SANITIZE ?= 0
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60

# Debian packages, with the file that shows each is there. `make` builds the whole suite: the
# compiler and cmake, terminfo (libncurses-dev), partition tables (libblkid-dev), archives and
# CD images (libarchive-dev), the tools katuva runs for the floppy images of libdsk's kinds
# (libdsk-utils) and for the hard-disk images of virtual machines (qemu-utils), and mtools,
# which the quick start and the demos make their floppy images with (katuva reads FAT itself).
# The tests add theirs (TEST_EXTRA_PKGS: more of them, in the same form); the fuzzing build adds
# clang and its fuzzer runtime (any architecture).
BUILD_PKGS := cmake:/usr/bin/cmake g++:/usr/bin/g++ libncurses-dev:/usr/include/term.h \
              libblkid-dev:/usr/include/blkid/blkid.h libarchive-dev:/usr/include/archive.h
RUN_PKGS   := mtools:/usr/bin/mdir libdsk-utils:/usr/bin/dsktrans qemu-utils:/usr/bin/qemu-img
# What katuva's tests make images with.
KATUVA_TEST_PKGS := xorriso:/usr/bin/xorriso zip:/usr/bin/zip fdisk:/usr/sbin/sfdisk \
                    dosfstools:/usr/sbin/mkfs.fat libarchive-tools:/usr/bin/bsdtar \
                    gcab:/usr/bin/gcab xz-utils:/usr/bin/xz zstd:/usr/bin/zstd bzip2:/usr/bin/bzip2
TEST_EXTRA_PKGS ?=
TEST_PKGS  := libgtest-dev:/usr/include/gtest/gtest.h tmux:/usr/bin/tmux python3:/usr/bin/python3 \
              groff-base:/usr/bin/groff locales:/usr/share/i18n/locales/en_US \
              clang-format:/usr/bin/clang-format $(KATUVA_TEST_PKGS) $(TEST_EXTRA_PKGS)
FUZZ_PKGS  := clang:/usr/bin/clang++ \
              libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a
# Every optional part of the build is required (configuration fails without one); REQUIRE_ALL=0
# builds with whatever is there and says what is left out.
REQUIRE_ALL ?= 1
REQUIRE_CMAKE := $(if $(filter 1 ON on yes,$(REQUIRE_ALL)),ON,OFF)

# The packages of a list whose file is not there.
missing = $(strip $(foreach p,$(1),$(if $(wildcard $(lastword $(subst :, ,$(p)))),,$(firstword $(subst :, ,$(p))))))

# Installs the packages named in $(1) as root with apt-get (its progress shown); otherwise
# names them in one line and fails.
define install_packages
	@if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	  echo "installing: $(1)"; \
	  DEBIAN_FRONTEND=noninteractive apt-get update && \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $(1); \
	else \
	  echo "missing packages, install them with: sudo apt-get install $(1)"; exit 1; \
	fi
endef

.PHONY: all deps test-deps fuzz-deps configure test demo demo-tolix clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	$(if $(call missing,$(BUILD_PKGS) $(RUN_PKGS)),$(call install_packages,$(call missing,$(BUILD_PKGS) $(RUN_PKGS))))

test-deps:
	$(if $(call missing,$(BUILD_PKGS) $(RUN_PKGS) $(TEST_PKGS)),$(call install_packages,$(call missing,$(BUILD_PKGS) $(RUN_PKGS) $(TEST_PKGS))))

fuzz-deps:
	$(if $(call missing,$(BUILD_PKGS) $(RUN_PKGS) $(FUZZ_PKGS)),$(call install_packages,$(call missing,$(BUILD_PKGS) $(RUN_PKGS) $(FUZZ_PKGS))))

# A new build folder is configured with SANITIZE as asked, with every optional part required
# (REQUIRE_ALL), and with the tests when the test framework is there (make test turns them on).
# An existing one is configured again when SANITIZE or REQUIRE_ALL is given (on the command
# line or in the environment) and differs from the folder's setting, and when it was configured
# without an optional part (it is looked for again, so a library installed since is taken).
SANITIZE_CMAKE := $(if $(filter 1 ON on yes,$(SANITIZE)),ON,OFF)
SANITIZE_GIVEN := $(filter command line environment,$(origin SANITIZE))
REQUIRE_GIVEN  := $(filter command line environment,$(origin REQUIRE_ALL))
configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) --no-warn-unused-cli -DSANITIZE=$(SANITIZE_CMAKE) \
	    -DSUITE_REQUIRE_ALL=$(REQUIRE_CMAKE) \
	    -DBUILD_TESTING=$(if $(wildcard /usr/include/gtest/gtest.h),ON,OFF) >$(BUILD).configure.log 2>&1 || \
	    { cat $(BUILD).configure.log; rm -f $(BUILD).configure.log; exit 1; }; \
	  grep -- '-- features:' $(BUILD).configure.log; rm -f $(BUILD).configure.log; \
	elif [ -n "$(SANITIZE_GIVEN)" ] && \
	     ! grep -q '^SANITIZE:BOOL=$(SANITIZE_CMAKE)$$' $(BUILD)/CMakeCache.txt; then \
	  echo "$(BUILD): configuring again with SANITIZE=$(SANITIZE_CMAKE)"; \
	  cmake -S . -B $(BUILD) -DSANITIZE=$(SANITIZE_CMAKE) -DSUITE_REQUIRE_ALL=$(REQUIRE_CMAKE); \
	elif [ -n "$(REQUIRE_GIVEN)" ] && \
	     ! grep -q '^SUITE_REQUIRE_ALL:BOOL=$(REQUIRE_CMAKE)$$' $(BUILD)/CMakeCache.txt; then \
	  echo "$(BUILD): configuring again with REQUIRE_ALL=$(REQUIRE_ALL)"; \
	  cmake -S . -B $(BUILD) -DSUITE_REQUIRE_ALL=$(REQUIRE_CMAKE); \
	elif grep -q '^SUITE_FEATURES_OFF:INTERNAL=.' $(BUILD)/CMakeCache.txt; then \
	  echo "$(BUILD): configured without $$(sed -n 's/^SUITE_FEATURES_OFF:INTERNAL=//p' $(BUILD)/CMakeCache.txt); looking again"; \
	  cmake -S . -B $(BUILD) -DSUITE_REQUIRE_ALL=$(REQUIRE_CMAKE) | grep -- '-- features:'; \
	fi

# Every test of the build folder, then (unless FUZZ_SHORT=0) a short run of every fuzzing
# harness.
FUZZ_SHORT ?= 1
test: test-deps
	$(MAKE) --no-print-directory configure
	cmake $(BUILD) --no-warn-unused-cli -DBUILD_TESTING=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
ifneq ($(FUZZ_SHORT),0)
	$(MAKE) fuzz-short
endif

# The demos build quietly: one line, or the build's output when it fails.
define quiet_build
	@log="$$(mktemp)"; \
	if $(MAKE) --no-print-directory all >"$$log" 2>&1; then \
	  echo "built: $(BUILD)/ ($$(grep -m1 -- '-- features:' "$$log" | sed 's/^-- //' || true))" | sed 's/ ()$$//'; \
	  rm -f "$$log"; \
	else cat "$$log"; rm -f "$$log"; exit 1; fi
endef

demo: deps
	$(quiet_build)
	@bash examples/demo.sh $(BUILD)

demo-tolix: deps
	$(quiet_build)
	@bash examples/demo_tolix.sh $(BUILD)

clean:
	rm -rf $(BUILD)

# The real programs on a pty beside the floor of their work and the coreutils pipeline (see
# README, Benchmarks). BENCH_ROUNDS rounds; BENCH_BEFORE=DIR also runs the programs of DIR;
# BENCH_FORM=typed types each answer at its prompt instead of piping them all in.
BENCH_ROUNDS ?= 7
BENCH_BEFORE ?=
BENCH_FORM   ?=
.PHONY: bench
bench: all
	@command -v python3 >/dev/null || { echo "make bench needs python3"; exit 1; }
	python3 bench/real_bench.py $(BUILD) --rounds $(BENCH_ROUNDS) $(if $(BENCH_BEFORE),--before $(BENCH_BEFORE)) $(if $(BENCH_FORM),--form $(BENCH_FORM))

# Installs the five programs (stripped), their manual pages and the examples under
# $(DESTDIR)$(PREFIX) (the install rules of CMakeLists.txt); uninstall removes them again.
PROGRAMS := katuvc katuvb tolix huepick katuva
.PHONY: install uninstall fuzz-build fuzz fuzz-short
install: all
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX) --strip

EXAMPLES_DIR := $(DESTDIR)$(PREFIX)/share/doc/katuv_suite/examples
uninstall:
	rm -f $(addprefix $(DESTDIR)$(PREFIX)/bin/,$(PROGRAMS))
	rm -f $(addprefix $(DESTDIR)$(PREFIX)/share/man/man1/,$(addsuffix .1,$(PROGRAMS)))
	rm -f $(EXAMPLES_DIR)/GALLOWS.BAS $(EXAMPLES_DIR)/LIST.TEM
	-rmdir $(EXAMPLES_DIR) $(dir $(EXAMPLES_DIR)) 2>/dev/null

# The libFuzzer harnesses of tests/fuzz, built with clang in a folder of their own.
fuzz-build: fuzz-deps
	@if [ ! -f $(FUZZ_BUILD)/CMakeCache.txt ]; then \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DFUZZ=ON -DSUITE_REQUIRE_ALL=$(REQUIRE_CMAKE); fi
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

# Runs every harness for FUZZ_SECONDS seconds (all at once); fuzz-short is the CI run.
fuzz: fuzz-build
	bash tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	bash tests/fuzz/run.sh $(FUZZ_BUILD) 20
