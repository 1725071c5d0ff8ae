# Set-up, build, run and test on a Debian machine.
BUILD ?= build
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build run test package screenshots fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

# `make run` builds only the program and starts it in a window.
run: configure
	@cmake --build $(BUILD) --target lirko
	@scripts/run-program $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j 2

# The Debian package lirko_VERSION_ARCH.deb in $(BUILD), from what `cmake --install` lays
# out; it builds only the programs the package holds.
package: configure
	@cmake --build $(BUILD) --target lirko lirko-tool
	@cd $(BUILD) && cpack

# The user guide's screenshots (resources/help/screenshots/), from takes of the demo song.
screenshots: configure
	@cmake --build $(BUILD) --target lirko-tool
	@scripts/screenshots $(BUILD)

# Each fuzz target for FUZZ_SECONDS on a copy of its corpus, built with clang in build-fuzz.
fuzz:
	@scripts/install-deps --fuzz
	@fuzz/run $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
