# Two entry points: `make run` builds and starts the engine, `make test` builds
# and runs every test (release builds, then AddressSanitizer+UBSan builds, then
# a ThreadSanitizer build for the threads, the shared table and the protocol).
JOBS ?= $(shell nproc)
CMAKE_GEN = -G Ninja

.PHONY: run test deps release asan tsan bench clean format format-check

deps:
	@bash scripts/install-deps.sh

release: deps
	@cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build/release -j $(JOBS)

asan: deps
	@cmake -S . -B build/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
	  -DVARKON_SANITIZE=address -DVARKON_ARCHS="avx2;modern" -DVARKON_BENCHMARKS=OFF >/dev/null
	@# Build-time programs (the network writer) exit without freeing their blocks;
	@# leak reports are for the tests, which ctest runs with leak detection on.
	@ASAN_OPTIONS=detect_leaks=0 cmake --build build/asan -j $(JOBS)

tsan: deps
	@cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
	  -DVARKON_SANITIZE=thread -DVARKON_ARCHS=avx2 -DVARKON_BENCHMARKS=OFF >/dev/null
	@cmake --build build/tsan -j $(JOBS)

run: release
	@exec $$(bash scripts/best-engine.sh build/release)

test: release asan tsan
	ctest --test-dir build/release --output-on-failure -j $(JOBS)
	ctest --test-dir build/asan --output-on-failure -j $(JOBS)
	ctest --test-dir build/tsan --output-on-failure -j $(JOBS)

bench: release
	@for b in build/release/varkon_*_bench_*; do echo "== $$b"; $$b; done

# Every C++ source of the project, formatted by the one .clang-format at the root.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

format:
	@clang-format -i $(FORMAT_FILES)

format-check:
	@clang-format --dry-run --Werror $(FORMAT_FILES)

clean:
	rm -rf build
