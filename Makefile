# The two commands of a fresh machine: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# The update check's demo state under make run / make screenshot: none, available or failed.
DEMO_UPDATE ?= available
# The first-run onboarding of a fresh home: show (make run's default) or skip (make screenshot's).
ONBOARDING ?=

.PHONY: all deps configure build run test test-asan bench screenshot clean demo-build

# Only the demo run's build has local signed releases; every other build keeps them off.
# demo_release(ON|OFF): reconfigures the build folder when its setting differs.
define demo_release
	@if ! grep -qx 'CORVANE_DEMO_RELEASE:BOOL=$(1)' $(BUILD_DIR)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD_DIR) -DCORVANE_DEMO_RELEASE=$(1) > /dev/null; fi
endef

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	$(call demo_release,OFF)
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo-build: configure
	$(call demo_release,ON)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: demo-build
	@DEMO_UPDATE=$(DEMO_UPDATE) ONBOARDING=$(ONBOARDING) bash scripts/run-app.sh $(BUILD_DIR)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 300

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of its own.
ASAN_DIR ?= build-asan
ASAN_SYMBOLIZER ?= $(realpath $(firstword $(wildcard /usr/bin/llvm-symbolizer-16 /usr/bin/llvm-symbolizer)))
test-asan: deps
	@bash scripts/install-deps.sh asan
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCORVANE_SANITIZE=ON $(CMAKE_FLAGS)
	# The build runs its own generators (demo samples and media) under the sanitizers too.
	ASAN_OPTIONS=detect_leaks=0 ASAN_SYMBOLIZER_PATH=$(ASAN_SYMBOLIZER) cmake --build $(ASAN_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 ASAN_SYMBOLIZER_PATH=$(ASAN_SYMBOLIZER) \
	  ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) --timeout 900

bench: build
	@bash scripts/run-benchmarks.sh $(BUILD_DIR)

# A PNG of the running window under a virtual display: make screenshot SHOT=out.png ARGS="--theme=dark"
screenshot: demo-build
	@DEMO_UPDATE=$(DEMO_UPDATE) ONBOARDING=$(ONBOARDING) bash scripts/screenshot.sh $(BUILD_DIR) $(or $(SHOT),$(BUILD_DIR)/screenshot.png) $(ARGS)

clean:
	rm -rf $(BUILD_DIR)
