# star290: the two commands a new machine needs are `make demo` and `make test`.
# Both install what is missing first (scripts/install-deps).

JOBS ?= $(shell nproc)
BUILD := build/default

.PHONY: all deps configure build test sanitize demo bench format clean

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

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf build
