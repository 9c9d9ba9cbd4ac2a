# Front door for a newcomer: `make run`, `make test`, `make` (build only).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEBS := build-essential cmake pkg-config libncurses-dev libgtest-dev libgmock-dev \
        libbenchmark-dev libvterm-dev nlohmann-json3-dev tmux valgrind clang \
        libclang-rt-14-dev python3

FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

.PHONY: all build run test fuzz deps clean install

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

# Installs volantis and volantis-edition, the sample edition
# (share/volantis/edition) and the manual pages under $(PREFIX).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
