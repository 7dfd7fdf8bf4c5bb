# make run    - install what is missing, build (Release) and start the program
# make test   - install what is missing, build and run every test
# make bench  - build and run the cipher benchmark (not part of the tests)
# make bench-files - time whole files, vellumor-cli beside cat and openssl enc
# make bench-age - export-age beside its two halves measured alone
# make bench-threads - the pass's default thread count against fixed counts
# make bench-batch - many files, encrypt-files beside cp -r and the peers
# make bench-identify - how often identify judges right, on a corpus of real
#               files made from what the system has installed
# make bench-evidence - how often noise passes each test of a decryption
# make bench-recover - vellumor-cli recover beside MD5 and the key schedules alone
# make bench-wrong - how often wrong pass phrases are judged plausible or strong,
#               WRONG_TRIES per algorithm (default 10^8)
# make fuzz   - build the fuzz harnesses (Clang, ASan+UBSan) and run each for
#               FUZZ_SECONDS on a copy of its seed corpus, FUZZ_JOBS at once;
#               FUZZERS picks some
# make package       - build the Debian packages vellumor and vellumor-cli in $(BUILD)
# make test-packages - build, lintian, install, try and remove them (root or sudo)
# make windows - cross-build for Windows and run the tests under Wine
# make install - build and install under PREFIX (default /usr/local), staged
#               under DESTDIR if set
# make abi-check - libvellumor's ABI against its committed baseline
# make web     - the offline page build-web/vellumor.html (emscripten)
# make bench-web, bench-web-memory - the page's speed beside vellumor-cli, and
#               its memory on large files
#
# WERROR=ON turns compiler warnings into errors (CI sets it).

BUILD ?= build
JOBS ?= $(shell nproc)
WERROR ?= OFF
CMAKE_FLAGS ?=
EXTRA_DEPS ?=
CLANG_FORMAT ?= clang-format-14
SOURCES = git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h'

FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 2
FUZZERS ?= base64 text modes options pieces

.PHONY: all deps configure build run test test-slow test-noqt sanitize tsan clang fuzz format format-check bench bench-files bench-threads bench-batch bench-age bench-identify bench-evidence bench-wrong bench-recover clean \
	package test-packages windows install abi-check web bench-web bench-web-memory

all: build

deps:
	@scripts/install-deps $(EXTRA_DEPS)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMOR_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/vellumor

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow

test-slow: build
	@cd $(BUILD) && VELLUMOR_SLOW_TESTS=1 ctest --output-on-failure -L slow

# As on a server: no Qt, so the library, the job, the CLI and their tests.
test-noqt:
	@$(MAKE) --no-print-directory test BUILD=build-noqt CMAKE_FLAGS="-DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON"

sanitize:
	@$(MAKE) --no-print-directory test BUILD=build-sanitize CMAKE_FLAGS="-DVELLUMOR_SANITIZE=ON"

# What runs on threads (the batch's pool, and the file job it runs) under
# ThreadSanitizer: the tests labelled threads, without Qt.
TSAN_TESTS = job_test job_posix_test bufferedfile_test batch_test recover_test lib_test age_test
tsan:
	@$(MAKE) --no-print-directory configure BUILD=build-tsan \
		CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMOR_TSAN=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON"
	@cmake --build build-tsan -j $(JOBS) --target $(TSAN_TESTS)
	@cd build-tsan && ctest --output-on-failure -j $(JOBS) -L threads -LE slow

# Built and tested with Clang, without Qt as on a server.
clang:
	@$(MAKE) --no-print-directory test BUILD=build-clang EXTRA_DEPS=clang-14 \
		CMAKE_FLAGS="-DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON"

# For Windows: cross-built with MinGW-w64 and tested under wine64 in a Wine
# prefix of its own (build-win/wine): the programs, the Win32 desktop program
# driven on Xvfb with xdotool, the NSIS installer and the portable .zip. The
# native vellumor-cli of $(BUILD) (built if missing) is what the Windows ones
# must match.
WIN_BUILD ?= build-win
WINE_ENV = WINEPREFIX=$(CURDIR)/$(WIN_BUILD)/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
windows:
	@scripts/install-deps g++-mingw-w64-x86-64-posix wine64 googletest nsis zip unzip xvfb xdotool x11-utils \
		x11-apps imagemagick
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target vellumor-cli
	@cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DCMAKE_BUILD_TYPE=Release -DVELLUMOR_WERROR=$(WERROR) \
		-DVELLUMOR_NATIVE_CLI=$(CURDIR)/$(BUILD)/bin/vellumor-cli >/dev/null
	@cmake --build $(WIN_BUILD) -j $(JOBS)
	@$(WINE_ENV) /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
	@cd $(WIN_BUILD) && $(WINE_ENV) ctest --output-on-failure -j $(JOBS) -LE slow

# The page: the library in WebAssembly with Debian's emscripten, whose tools
# find the Node modules they need (acorn) only under NODE_PATH.
WEB_BUILD ?= build-web
web:
	@scripts/install-deps emscripten
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DVELLUMOR_WERROR=$(WERROR) -DVELLUMOR_TESTS=OFF >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

# The page's speed beside the native portable code on one thread, and its
# memory on files of 1 and 4.5 GiB (bench/web.mjs, bench/web-memory.mjs).
bench-web: web build
	@cd tests/web && npm ci --no-audit --no-fund --prefer-offline --loglevel=error
	node bench/web.mjs $(BUILD)/bin/vellumor-cli
bench-web-memory: web
	@cd tests/web && npm ci --no-audit --no-fund --prefer-offline --loglevel=error
	node bench/web-memory.mjs 1 4.5

# Each harness runs on build-fuzz/corpus/NAME, a fresh copy of the seeds
# (scripts/fuzz says more).
fuzz:
	@$(MAKE) --no-print-directory build BUILD=build-fuzz EXTRA_DEPS="clang-14 libclang-rt-14-dev" \
		CMAKE_FLAGS="-DCMAKE_CXX_COMPILER=clang++-14 -DVELLUMOR_FUZZ=ON -DVELLUMOR_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON"
	@scripts/fuzz build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZERS)

# The tools that build the manual pages and check the packages.
PACKAGE_DEPS = scdoc lintian appstream desktop-file-utils bash-completion man-db file

package:
	@$(MAKE) --no-print-directory web
	@$(MAKE) --no-print-directory build EXTRA_DEPS="$(EXTRA_DEPS) $(PACKAGE_DEPS)" \
		CMAKE_FLAGS="$(CMAKE_FLAGS) -DVELLUMOR_PAGE=$(CURDIR)/$(WEB_BUILD)/vellumor.html \
		-DCMAKE_INSTALL_LIBDIR=lib/$(shell gcc -print-multiarch)"
	@cd $(BUILD) && cpack -G DEB
	@scripts/deb-without-ldconfig $(BUILD)/libvellumor1_*.deb

test-packages: package
	@scripts/test-packages $(BUILD)

PREFIX ?= /usr/local
install: build
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

abi-check: build
	@scripts/abi-check $(BUILD)

format:
	@scripts/install-deps clang-format-14
	@$(SOURCES) | xargs $(CLANG_FORMAT) -i

format-check:
	@scripts/install-deps clang-format-14
	@$(SOURCES) | xargs $(CLANG_FORMAT) --dry-run --Werror
	@! git grep -n -E '^(<<<<<<< |>>>>>>> )' -- . || { echo "format-check: conflict markers left by a merge" >&2; exit 1; }

bench:
	@$(MAKE) --no-print-directory build BUILD=build-bench CMAKE_FLAGS="-DVELLUMOR_BENCH=ON -DVELLUMOR_TESTS=OFF"
	build-bench/bin/vellumor-bench
	@echo "Rijndael again, our table path against OpenSSL with its hardware AES path switched off:"
	VELLUMOR_PORTABLE=1 OPENSSL_ia32cap='~0x200000200000000' build-bench/bin/vellumor-bench --benchmark_filter='Rijndael'

# Whole files: vellumor-cli beside cat and openssl enc (bench/wholefile.sh).
bench-files:
	@scripts/install-deps time
	@$(MAKE) --no-print-directory build BUILD=build-bench CMAKE_FLAGS="-DVELLUMOR_BENCH=ON -DVELLUMOR_TESTS=OFF"
	bench/wholefile.sh build-bench/bin/vellumor-cli

# export-age beside its two halves measured alone (bench/age.sh).
bench-age:
	@$(MAKE) --no-print-directory configure BUILD=build-bench CMAKE_FLAGS="-DVELLUMOR_BENCH=ON -DVELLUMOR_TESTS=OFF"
	@cmake --build build-bench -j $(JOBS) --target vellumor-cli vellumor-age-bench
	bench/age.sh build-bench/bin

# The default thread count against fixed ones, every cipher (bench/threads.sh).
bench-threads:
	@scripts/install-deps time
	@$(MAKE) --no-print-directory build BUILD=build-bench CMAKE_FLAGS="-DVELLUMOR_BENCH=ON -DVELLUMOR_TESTS=OFF"
	bench/threads.sh build-bench/bin/vellumor-cli

# Trees of many files beside cp -r, ccrypt, gpg and openssl (bench/trees.sh).
bench-batch:
	@scripts/install-deps ccrypt gnupg openssl
	@$(MAKE) --no-print-directory build BUILD=build-bench CMAKE_FLAGS="-DVELLUMOR_BENCH=ON -DVELLUMOR_TESTS=OFF"
	bench/trees.sh build-bench/bin/vellumor-cli

# The identification's error rates on a corpus of real files of many kinds
# (bench/identify.sh); libmagic names the types, the rest makes the files.
bench-identify:
	@scripts/install-deps libmagic-dev python3 groff-base ghostscript xz-utils zstd bzip2 lz4 file
	@$(MAKE) --no-print-directory configure BUILD=build-bench CMAKE_FLAGS="-DVELLUMOR_BENCH=ON -DVELLUMOR_TESTS=OFF"
	@cmake --build build-bench -j $(JOBS) --target vellumor-cli vellumor-identify-bench
	bench/identify.sh build-bench/bin

# How often noise passes each test of a decryption's start (bench/evidence.cpp).
bench-evidence:
	@$(MAKE) --no-print-directory configure BUILD=build-bench CMAKE_FLAGS="-DVELLUMOR_BENCH=ON -DVELLUMOR_TESTS=OFF"
	@cmake --build build-bench -j $(JOBS) --target vellumor-evidence-bench
	build-bench/bin/vellumor-evidence-bench

# vellumor-cli recover beside its limit, MD5 and the key schedule alone
# (bench/recover.sh).
bench-recover:
	@$(MAKE) --no-print-directory configure BUILD=build-bench CMAKE_FLAGS="-DVELLUMOR_BENCH=ON -DVELLUMOR_TESTS=OFF"
	@cmake --build build-bench -j $(JOBS) --target vellumor-cli vellumor-recover-bench
	bench/recover.sh build-bench/bin

# Wrong pass phrases judged plausible or strong, on every core (bench/wrong.cpp).
WRONG_TRIES ?= 100000000
bench-wrong:
	@$(MAKE) --no-print-directory configure BUILD=build-bench CMAKE_FLAGS="-DVELLUMOR_BENCH=ON -DVELLUMOR_TESTS=OFF"
	@cmake --build build-bench -j $(JOBS) --target vellumor-wrong-bench
	build-bench/bin/vellumor-wrong-bench $(WRONG_TRIES)

clean:
	rm -rf build build-sanitize build-tsan build-bench build-clang build-noqt build-fuzz build-win build-web
