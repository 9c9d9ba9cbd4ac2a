# Front door for a newcomer: `make run`, `make test`, `make` (build only).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEBS := build-essential cmake pkg-config libncurses-dev libgtest-dev libgmock-dev \
        libbenchmark-dev libvterm-dev nlohmann-json3-dev tmux valgrind clang \
        libclang-rt-14-dev python3

FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

.PHONY: all build run test fuzz bench deps clean install

all: build

deps:
	@./scripts/install-deps.sh $(DEBS)

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/edition && ../volantis

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS, one after the other (clang build in $(BUILD)/fuzz).
fuzz: deps
	./tests/fuzz/fuzz.sh build $(BUILD)/fuzz
	./tests/fuzz/fuzz.sh run $(BUILD)/fuzz $(FUZZ_SECONDS)

# The benchmarks: an optimised build of its own (-O2, in $(BENCH_BUILD)),
# then one run of every measurement, printed as one table with each figure
# beside its reference and its budget (see BENCHMARKS.md). Not part of test.
BENCH_BUILD ?= build-bench
bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DVOLANTIS_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	python3 bench/table.py $(BENCH_BUILD) --out $(BENCH_BUILD)/bench-table.txt

# Installs volantis and volantis-edition, the sample edition
# (share/volantis/edition) and the manual pages under $(PREFIX).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
