# star290: the two commands a new machine needs are `make demo` and `make test`.
# Both install what is missing first (scripts/install-deps).

JOBS ?= $(shell nproc)
BUILD := build/default
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 1000000
PREFIX ?= /usr/local
PACKAGE_DIR := build/package
PROPERTY_RUNS ?= 1000
PROPERTY_SEED ?= $(shell date +%s)

.PHONY: all deps configure build test sanitize demo bench fuzz fuzz-deep property faults format \
        format-check clean install uninstall package package-check windows windows-test

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

test: build
	@ctest --preset default -j $(JOBS)

sanitize: deps
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)
	@ctest --preset sanitize -j $(JOBS)

demo: build
	@scripts/demo $(BUILD)

bench: deps
	@scripts/install-deps bench
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@scripts/bench build/bench

# The libFuzzer targets (clang), each run for FUZZ_SECONDS from its seed corpus.
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz --target star290_fuzzers -j $(JOBS)
	@scripts/fuzz build/fuzz $(FUZZ_SECONDS)

# Every libFuzzer target for FUZZ_RUNS executions (a million): depth rather
# than time. Long; not in CI.
fuzz-deep: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz --target star290_fuzzers -j $(JOBS)
	@scripts/fuzz build/fuzz 0 $(FUZZ_RUNS)

# The whole fault sweep, of which make test runs a slice: every file call of
# a conversion and of verify, dump, map and sample failed in turn, every
# call on the paths that matter, and star290 killed at many moments. The
# table of what was faulted is build/default/fault-sweep.txt.
faults: build
	@rm -f $(BUILD)/fault-sweep.txt
	@STAR290_FAULT_SWEEP=full STAR290_FAULT_TABLE=$(abspath $(BUILD))/fault-sweep.txt \
		ctest --preset default -R '^FaultSweep/' -j $(JOBS) --output-on-failure \
		--timeout 86400; status=$$?; \
	echo "| run | call | calls of a clean run | k faulted | k failing |"; \
	echo "|---|---|---|---|---|"; \
	sort $(BUILD)/fault-sweep.txt | sed 's/^/| /; s/$$/ |/'; exit $$status

# The programs, manual pages, completion, desktop entry and icons under
# PREFIX; DESTDIR, when set, is put in front of every path. uninstall removes
# what the last install put there (give it the same DESTDIR).
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)" >&2; exit 1; }
	@sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | xargs -d '\n' rm -fv

# The Debian package star290_VERSION_ARCH.deb in build/package, installed to /usr.
package: build
	@cpack --config $(BUILD)/CPackConfig.cmake -B $(PACKAGE_DIR) >/dev/null
	@ls $(PACKAGE_DIR)/star290_*.deb

package-check: package
	@STAR290_APP_ID=$$(sed -n 's/^STAR290_APP_ID:STRING=//p' $(BUILD)/CMakeCache.txt) \
	  scripts/check-package $$(ls -t $(PACKAGE_DIR)/star290_*.deb | head -n 1)
# The property run at length: PROPERTY_RUNS random runs from PROPERTY_SEED (a new seed
# each time unless given; a failure names the seed that repeats it).
property: build
	@echo "PROPERTY_SEED=$(PROPERTY_SEED) PROPERTY_RUNS=$(PROPERTY_RUNS)"
	@PROPERTY_RUNS=$(PROPERTY_RUNS) PROPERTY_SEED=$(PROPERTY_SEED) \
		ctest --preset default -R '^Property\.' --output-on-failure --timeout 86400

# star290.exe for 64-bit Windows, cross-built with MinGW-w64, and
# build/windows/star290-windows-x86_64.zip (the .exe, README-windows.txt and
# the licences of what is linked in).
windows:
	@scripts/install-windows-deps
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS) --target star290_windows_zip star290_windows_setup

# The Windows build under Wine: the core's tests, then the sample converted by
# star290.exe and the Linux star290 at every sorting and record type, byte for
# byte, and the error texts; then star290-gui.exe driven from a second Wine
# process under a virtual X server, whose conversion must give the same bytes;
# then star290-setup.exe installed, used and uninstalled in a fresh prefix of
# its own.
#
# Left out under Wine, where every file open is a round trip to the Wine
# server: the tests that repeat whole conversions of the sample catalogue
# dozens of times (minutes each there). The comparison with the Linux build
# covers the same conversions.
WINDOWS_SLOW_TESTS := ^PassCache\.SameBytes|^CompressedCatalogue\.ConvertsToTheBytes|^Property\.|^Strategies/WorkShare\.
windows-test: windows build
	@cmake --build --preset windows -j $(JOBS)
	@scripts/with-wine sh -c 'ctest --preset windows -j $(JOBS) -E "$(WINDOWS_SLOW_TESTS)" && scripts/windows-compare $(BUILD) build/windows'
	@xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
	  scripts/with-wine --display scripts/windows-window-test $(BUILD) build/windows
	@scripts/with-wine scripts/windows-install-test $(BUILD) build/windows

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

# Fails when a tracked source file differs from what `make format` makes of it.
format-check:
	@git ls-files '*.h' '*.cpp' | xargs clang-format --dry-run -Werror

clean:
	@rm -rf build
