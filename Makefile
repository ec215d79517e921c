# ZEPHOL — the two commands that matter: `make run` and `make test`.
# Both install what they need on a fresh Debian machine first.

BUILD_DIR ?= build/release
PRESET ?= release
JOBS ?= $(shell nproc)
CTEST_ARGS ?=

.PHONY: all deps ui-deps ui-build mcp-deps build thread-check run test test-engine test-ui bench fuzz install clean engine tsan

all: build

deps:
	@./scripts/install-deps.sh

# The interface's npm packages, installed from the committed lockfile when it changes.
ui-deps: deps
	@if [ -f ui/package.json ]; then \
	  if [ ! -f ui/node_modules/.installed ] || [ ui/package-lock.json -nt ui/node_modules/.installed ]; then \
	    (cd ui && npm ci --no-audit --no-fund --loglevel=error) && touch ui/node_modules/.installed; \
	  fi; \
	fi

# The MCP SDK client the end-to-end tests of the MCP server drive the engine with.
mcp-deps: deps
	@if [ ! -f tests/mcp/node_modules/.installed ] || [ tests/mcp/package-lock.json -nt tests/mcp/node_modules/.installed ]; then \
	  (cd tests/mcp && npm ci --no-audit --no-fund --loglevel=error) && touch tests/mcp/node_modules/.installed; \
	fi

# The interface's build output (ui/dist), embedded into desktop-shell by the CMake build. Its type
# check reads the MCP SDK the end-to-end tests drive the engine with, so that comes first.
ui-build: ui-deps mcp-deps
	@if [ -f ui/package.json ]; then cd ui && npm run --silent build; fi

$(BUILD_DIR)/build.ninja:
	cmake --preset $(PRESET) >/dev/null

build: deps ui-build mcp-deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j$(JOBS)

# clang's thread-safety analysis over every engine and shell source, with the build's flags
# (scripts/check-thread-safety.sh): a field used outside its lock fails.
thread-check: build
	./scripts/check-thread-safety.sh $(BUILD_DIR)

engine: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j$(JOBS) --target zephol-sidecar

# Builds everything and starts the desktop app: a native window where a display exists,
# otherwise the address to open. Without the shell in the build, the engine's bridge.
run: build
	@if [ -x $(BUILD_DIR)/shell/desktop-shell ]; then \
	  ZEPHOL_DEV=1 ZEPHOL_SIDECAR_PATH=$(CURDIR)/$(BUILD_DIR)/engine/zephol-sidecar $(BUILD_DIR)/shell/desktop-shell; \
	else \
	  echo "Starting the ZEPHOL engine bridge: type JSON requests, one per line (Ctrl-D ends)." >&2; \
	  $(BUILD_DIR)/engine/zephol-sidecar; \
	fi

test-engine: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS) $(CTEST_ARGS)

# Type check, lint, unit tests and the end-to-end tests of the interface (see ui/package.json).
test-ui: build
	@if [ -f ui/package.json ]; then cd ui && ZEPHOL_BUILD_DIR=$(CURDIR)/$(BUILD_DIR) npm run --silent test:all; fi

test: test-engine test-ui thread-check

bench: build
	cmake --build $(BUILD_DIR) -j$(JOBS) --target benchmarks
	./bench/run.sh $(BUILD_DIR)

# Fuzzes the ZMD reader, bridge lines, MCP messages and pack files (clang libFuzzer with ASan
# and UBSan), each for FUZZ_SECONDS seconds.
FUZZ_SECONDS ?= 60
fuzz: deps
	./fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

# The threaded parts under ThreadSanitizer (own tree, build/tsan): the bridge, the MCP
# server, the engine binary driven through its pipes, and the writers. A report fails the
# test (TSan's exit code). Not part of `make test`: the instrumented build takes long.
TSAN_TESTS = bridge_test bridge_process_test pipe_answers_test mcp_protocol_test \
  writing_test writing_stress_test foundation_concurrency_test crash_safety_test
tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build build/tsan -j$(JOBS) --target zephol-sidecar foundation_commit_helper $(TSAN_TESTS)
	cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --output-on-failure -j$(JOBS) -R '^($(shell echo $(TSAN_TESTS) | tr ' ' '|'))$$'

install: build
	cmake --install $(BUILD_DIR)

clean:
	rm -rf build
