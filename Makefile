# The two commands of a fresh machine: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench screenshot clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run-app.sh $(BUILD_DIR)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 300

bench: build
	@bash scripts/run-benchmarks.sh $(BUILD_DIR)

# A PNG of the running window under a virtual display: make screenshot SHOT=out.png ARGS="--theme=dark"
screenshot: build
	@bash scripts/screenshot.sh $(BUILD_DIR) $(or $(SHOT),$(BUILD_DIR)/screenshot.png) $(ARGS)

clean:
	rm -rf $(BUILD_DIR)
