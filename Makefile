# Front door of the build: `make` builds, `make test` builds and runs every test.
BUILD    ?= build
SANITIZE ?= 0
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local

# Debian packages the build and the tests need, with the file that shows each is there.
NEED_PKGS := cmake:/usr/bin/cmake g++:/usr/bin/g++ libgtest-dev:/usr/include/gtest/gtest.h \
             tmux:/usr/bin/tmux mtools:/usr/bin/mdir dosfstools:/usr/sbin/mkfs.fat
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

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: all
	bash examples/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)
