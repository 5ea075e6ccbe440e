# star290: the two commands a new machine needs are `make demo` and `make test`.
# Both install what is missing first (scripts/install-deps).

JOBS ?= $(shell nproc)
BUILD := build/default
FUZZ_SECONDS ?= 60
PROPERTY_RUNS ?= 1000
PROPERTY_SEED ?= $(shell date +%s)

.PHONY: all deps configure build test sanitize demo bench fuzz property format clean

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
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@scripts/bench build/bench

# The libFuzzer targets (clang), each run for FUZZ_SECONDS from its seed corpus.
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz --target star290_fuzzers -j $(JOBS)
	@scripts/fuzz build/fuzz $(FUZZ_SECONDS)

# The property run at length: PROPERTY_RUNS random runs from PROPERTY_SEED (a new seed
# each time unless given; a failure names the seed that repeats it).
property: build
	@echo "PROPERTY_SEED=$(PROPERTY_SEED) PROPERTY_RUNS=$(PROPERTY_RUNS)"
	@PROPERTY_RUNS=$(PROPERTY_RUNS) PROPERTY_SEED=$(PROPERTY_SEED) \
		ctest --preset default -R '^Property\.' --output-on-failure --timeout 86400

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf build
