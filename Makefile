# Front door for a newcomer: `make run`, `make test`, `make` (build only).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEBS := build-essential cmake pkg-config libncurses-dev libgtest-dev libgmock-dev \
        libbenchmark-dev libvterm-dev nlohmann-json3-dev tmux valgrind clang \
        libclang-rt-14-dev python3

.PHONY: all build run test deps clean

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

clean:
	rm -rf $(BUILD)
