# make run   - install what is missing, build (Release) and start the program
# make test  - install what is missing, build and run every test
# make bench - build and run the cipher benchmark (not part of the tests)

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test test-slow sanitize bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/vellumor

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow

test-slow: build
	@cd $(BUILD) && VELLUMOR_SLOW_TESTS=1 ctest --output-on-failure -L slow

sanitize:
	@$(MAKE) --no-print-directory test BUILD=build-sanitize CMAKE_FLAGS="-DVELLUMOR_SANITIZE=ON"

bench:
	@$(MAKE) --no-print-directory build BUILD=build-bench CMAKE_FLAGS="-DVELLUMOR_BENCH=ON -DVELLUMOR_TESTS=OFF"
	build-bench/bin/vellumor-bench
	@echo "Rijndael again, with OpenSSL's hardware AES path switched off:"
	OPENSSL_ia32cap='~0x200000200000000' build-bench/bin/vellumor-bench --benchmark_filter='Rijndael'

clean:
	rm -rf build build-sanitize build-bench
