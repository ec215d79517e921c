# ZEPHOL — the two commands that matter: `make run` and `make test`.
# Both install what they need on a fresh Debian machine first.

BUILD_DIR ?= build/release
PRESET ?= release
JOBS ?= $(shell nproc)
CTEST_ARGS ?=

.PHONY: all deps build run test bench fuzz install clean engine

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake --preset $(PRESET) >/dev/null

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j$(JOBS)

engine: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j$(JOBS) --target zephol-sidecar

# Builds everything and starts the engine's desktop bridge on this terminal (JSON lines
# on standard input). The desktop shell replaces this once it is part of the build.
run: engine
	@echo "Starting the ZEPHOL engine bridge: type JSON requests, one per line (Ctrl-D ends)." >&2
	$(BUILD_DIR)/engine/zephol-sidecar

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS) $(CTEST_ARGS)

bench: build
	./bench/run.sh $(BUILD_DIR)

install: build
	cmake --install $(BUILD_DIR)

clean:
	rm -rf build
