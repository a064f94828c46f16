# Ironvale: `make run` plays the built-in demo headless, `make test` runs every test.

JOBS ?= $(shell nproc)
DEMO_DIR := build/demo

.PHONY: run test check-units tsan bench fuzz deps deps-bench clean

deps:
	@tools/install_deps.sh

deps-bench:
	@tools/install_deps.sh bench

build/release/build.ninja: | deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DIRONVALE_TESTS=OFF

build/bench/build.ninja: | deps-bench
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DIRONVALE_TESTS=OFF -DIRONVALE_BENCH=ON

build/test/build.ninja: | deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIRONVALE_SANITIZE=ON

build/tsan/build.ninja: | deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIRONVALE_TSAN=ON

run: build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target ironvale ironvale_databuild
	build/release/tools/ironvale_databuild demo $(DEMO_DIR)
	cd $(DEMO_DIR) && ../release/app/ironvale --headless --run-report

test: build/test/build.ninja
	cmake --build build/test -j $(JOBS)
	cd build/test && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 300

# Every library and test program compiled source by source, without unity batches or the
# tests' shared precompiled header: a source that compiles only because another source of its
# batch included what it uses fails here. Not part of CI.
check-units: | deps
	cmake -S . -B build/units -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIRONVALE_UNITY=OFF -DIRONVALE_TEST_PCH=OFF
	cmake --build build/units -j $(JOBS)

# Concurrency tests under ThreadSanitizer (tests labelled "concurrency").
tsan: build/tsan/build.ninja
	cmake --build build/tsan -j $(JOBS)
	cd build/tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tools/tsan_suppressions.txt" ctest --output-on-failure -j $(JOBS) -R 'Concurrency|Thread|Lock'

# Every benchmark program in turn; the first that exits with an error or reports a failed
# benchmark ("ERROR OCCURRED") stops the run with its name.
bench: SHELL := /bin/bash
bench: build/bench/build.ninja
	cmake --build build/bench -j $(JOBS)
	@set -o pipefail; for b in $$(find build/bench/bench -type f -name "*_bench" -perm -u+x | sort); do \
	  "$$b" --benchmark_min_time=0.2 2>&1 | tee build/bench/last_run.txt || { echo "bench: $$b failed"; exit 1; }; \
	  if grep -q "ERROR OCCURRED" build/bench/last_run.txt; then echo "bench: $$b reported a failed benchmark"; exit 1; fi; \
	done

# Every fuzz target under libFuzzer (clang), FUZZ_SECONDS each, JOBS targets at a time (one
# per core), from its builder-made seeds and its regression inputs; lists the executions per
# target and fails when any target finds a fault (tools/run_fuzzers.sh).
FUZZ_SECONDS ?= 120
fuzz:
	@tools/install_deps.sh clang
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIRONVALE_TESTS=OFF \
	  -DIRONVALE_LIBFUZZER=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build/fuzz -j $(JOBS) --target ironvale_fuzzers
	@tools/run_fuzzers.sh build/fuzz $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf build
