# The two commands of the README: `make run` and `make test`.
# Both install what is missing, build the web bundle and the native program with
# CMake + Ninja (binaries in build/bin/), then run the program or every test.

BUILD_DIR  ?= build
ASAN_DIR   ?= build/asan
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)

.PHONY: all deps web native asan run test test-native test-web bench lint format format-check tidy clean

all: native

deps:
	@scripts/install-deps.sh

# The production bundle (dist/) and the loopback build's bundle (build/web-loopback).
web: deps
	@if [ -f package.json ]; then npm run --silent build && scripts/build-loopback-web.sh $(BUILD_DIR)/web-loopback; fi

native: deps web
	@cmake -S native -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Core tests again under AddressSanitizer + UndefinedBehaviorSanitizer.
asan: deps web
	@cmake -S native -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON -DKORVEL_GTK=OFF >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)

run: native
	@scripts/run.sh

test: native asan
	@JOBS=$(JOBS) scripts/run-tests.sh

bench: native
	@scripts/run-benchmarks.sh

# The house rules (ESLint, tsc of the app and of the JavaScript scripts and rigs, the
# locale texts, Prettier's check and format-check); `make test` runs the same script.
lint: deps
	@scripts/lint.sh

# The sources against .clang-format (native) and .prettierrc.json (web): `format`
# rewrites them, `format-check` lists the files that differ and fails if any does.
NATIVE_SOURCES = $(shell git ls-files 'native/*.cpp' 'native/*.hpp')

format:
	@clang-format -i --style=file $(NATIVE_SOURCES)
	@npm run --silent format:web >/dev/null

format-check:
	@status=0; npm run --silent format:web:check || status=1; \
	out=$$(clang-format --dry-run -Werror --ferror-limit=0 --style=file $(NATIVE_SOURCES) 2>&1); \
	if [ -n "$$out" ]; then printf "%s\n" "$$out" | grep -o '^native/[^:]*' | sort -u; \
	  echo "format-check: the files above differ from .clang-format (make format rewrites them)"; status=1; fi; \
	exit $$status

# .clang-tidy's checks over the given native sources (default: all of native/src). The
# compile commands come from a configure-only tree without precompiled headers (clang
# cannot read GCC's) and without unity batches (each source needs its own command).
TIDY_DIR   ?= $(BUILD_DIR)/tidy
TIDY_FILES ?= $(shell git ls-files 'native/src/*.cpp')
tidy:
	@cmake -S native -B $(TIDY_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DKORVEL_UNITY=OFF >/dev/null
	@clang-tidy -p $(TIDY_DIR) --quiet $(TIDY_FILES)

clean:
	rm -rf $(BUILD_DIR) dist
