# Front door for a newcomer: `make run`, `make test`, `make` (build only).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# What the browser, the edition tool and the sample edition need (make run),
# and what the tests, fuzz targets and benchmarks need on top (make test).
# The edition tool's book needs Pango and cairo to set its pages, and the
# DejaVu fonts it embeds.
RUN_DEBS := build-essential cmake pkg-config libncurses-dev libdeflate-dev \
            libpango1.0-dev libcairo2-dev fonts-dejavu-core
TEST_DEBS := zlib1g-dev qemu-user libgtest-dev libgmock-dev libvterm-dev nlohmann-json3-dev \
             tmux valgrind clang clang-format libclang-rt-14-dev python3 libreoffice-calc-nogui \
             python3-vobject python3-html5lib python3-selenium chromium chromium-driver \
             groff-base poppler-utils abook khard
# What make deb needs on top of RUN_DEBS, and the package test with it:
# dpkg-buildflags and dpkg-shlibdeps (dpkg-dev), file, and lintian.
DEB_DEBS := dpkg-dev file lintian
DEBS := $(RUN_DEBS) $(TEST_DEBS) $(DEB_DEBS)
# The programs make bench sets beside the browser in the same run.
BENCH_DEBS := less dialog vim time
# Node.js and npm, for the npm packages of the tests (their versions in
# tests/publish/package-lock.json), unless an npm is there already.
NODE_DEBS := nodejs npm
NODE_DIR := $(BUILD)/node
AXE := $(NODE_DIR)/node_modules/axe-core/axe.min.js
# The targets of make run; its build output goes to this log.
RUN_TARGETS := volantis volantis-edition volantis_sample_edition
RUN_LOG := $(BUILD)/run-build.log

# Optimised, with line tables for backtraces and valgrind (-g1): a third
# less compile time than full debug information.
CONFIGURE := cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
             -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

FUZZ_SECONDS ?= 60
# make install: where (PREFIX), and a staging root put before it (DESTDIR).
PREFIX ?= /usr/local
DESTDIR ?=
INSTALL_TARGETS := volantis volantis-edition volantis_sample_edition volantis_docs
# make deb: the package's own build directory, the package at its top.
DEB_BUILD ?= build-deb

.PHONY: all build run test fuzz bench deps run-deps deb-deps clean install deb

all: build

deps:
	@./scripts/install-deps.sh $(DEBS)
	@command -v npm >/dev/null 2>&1 || ./scripts/install-deps.sh $(NODE_DEBS)

run-deps:
	@./scripts/install-deps.sh $(RUN_DEBS)

deb-deps:
	@./scripts/install-deps.sh $(RUN_DEBS) $(DEB_DEBS)

# The full build (tests included). A build directory that make run
# configured without the tests is configured again with them.
$(BUILD)/CMakeCache.txt: | deps
	$(CONFIGURE)

build: deps $(BUILD)/CMakeCache.txt
	@grep -q '^BUILD_TESTING:BOOL=ON' $(BUILD)/CMakeCache.txt || \
	  $(CONFIGURE) -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS)

# Only the browser, the edition tool and the sample edition, quietly: the
# build's output goes to $(RUN_LOG) and is shown only when it fails. A new
# build directory is configured without the tests (make test adds them).
run: run-deps
	@mkdir -p $(BUILD)
	@echo "Building the programs and the sample edition (log: $(RUN_LOG)) ..."
	@{ [ -f $(BUILD)/CMakeCache.txt ] || \
	   $(CONFIGURE) -DBUILD_TESTING=OFF; } >$(RUN_LOG) 2>&1 && \
	 cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS) >>$(RUN_LOG) 2>&1 || \
	 { tail -n 40 $(RUN_LOG); echo "make run: the build failed; the whole log is $(RUN_LOG)" >&2; exit 1; }
	@echo "Starting $(BUILD)/volantis on the sample edition (F10 ends it) ..."
	@cd $(BUILD)/edition && ../volantis

test: build $(AXE)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# axe-core, which the web edition's browser test runs in its pages, exactly
# as the lock file pins it.
$(AXE): tests/publish/package.json tests/publish/package-lock.json | deps
	@mkdir -p $(NODE_DIR)
	cp tests/publish/package.json tests/publish/package-lock.json $(NODE_DIR)/
	cd $(NODE_DIR) && npm ci --ignore-scripts --no-audit --no-fund
	@touch $@

# Each fuzz target for FUZZ_SECONDS, one after the other (clang build in $(BUILD)/fuzz).
fuzz: deps
	./tests/fuzz/fuzz.sh build $(BUILD)/fuzz
	./tests/fuzz/fuzz.sh run $(BUILD)/fuzz $(FUZZ_SECONDS)

# The benchmarks: an optimised build of its own (-O2, in $(BENCH_BUILD)),
# then one run of every measurement, printed as one table with each figure
# beside its reference and its budget (see BENCHMARKS.md). Not part of test.
BENCH_BUILD ?= build-bench
bench: deps
	@./scripts/install-deps.sh $(BENCH_DEBS)
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DVOLANTIS_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	python3 bench/table.py $(BENCH_BUILD) --out $(BENCH_BUILD)/bench-table.txt

# Builds and installs only what is installed (the two programs, their
# manual pages, the sample edition, the completion and the documents) under
# $(DESTDIR)$(PREFIX), with the run packages alone. A new build directory is
# configured without the tests, as for make run.
install: run-deps
	@[ -f $(BUILD)/CMakeCache.txt ] || $(CONFIGURE) -DBUILD_TESTING=OFF
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALL_TARGETS)
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# The Debian package $(DEB_BUILD)/volantis_VERSION_ARCH.deb, made by CPack
# from the same install rules in a build of its own; prints its path.
deb: deb-deps
	@./scripts/make-deb.sh $(DEB_BUILD) $(JOBS)

clean:
	rm -rf $(BUILD) $(DEB_BUILD)
