# The two commands of the README: `make run` and `make test`. Both install what is missing
# on a Debian 12 or 13 machine first (scripts/install-deps.sh reads deps/debian-packages.txt).
JOBS ?= 2
RELEASE_DIR := build/release
TEST_DIR := build/test
PACKAGE_DIR := build/package
TEST_HOST := 127.0.0.1
TEST_PORT := 47443
TEST_ORIGIN := https://$(TEST_HOST):$(TEST_PORT)
# The test build trusts a second loopback origin, the next port up, as the application's own
# sign-in site; the end-to-end cases serve it (and untrusted sites on other ports) themselves.
TEST_TRUSTED_ORIGIN := https://$(TEST_HOST):$(shell echo $$(($(TEST_PORT) + 1)))

.PHONY: all deps run build dev test test-core test-smoke test-build package bench sanitize tsan-build tidy fuzz format clean

all: build

deps:
	@scripts/install-deps.sh build

build: deps
	@cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(RELEASE_DIR) -j$(JOBS)

run: build
	$(RELEASE_DIR)/dorvatak

# A development build against a page developer's own server: make dev ORIGIN=https://localhost:5173
# [CERT=path/to/cert.pem]. It lives in its own directory, trusts CERT for the origin's host, and
# writes the page's console messages to standard error. The origin is checked when CMake
# configures; a wrong one stops here with the reason.
DEV_DIR := build/dev
dev: deps
	@test -n "$(ORIGIN)" || { echo "make dev: give the page's origin, e.g. make dev ORIGIN=https://localhost:5173" >&2; exit 2; }
	@cmake -S . -B $(DEV_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVATAK_DEVELOPMENT=ON \
	  -DDORVATAK_APP_ORIGIN=$(ORIGIN) -DDORVATAK_TEST_CERT=$(if $(CERT),$(abspath $(CERT)),) >/dev/null
	@cmake --build $(DEV_DIR) -j$(JOBS)
	$(DEV_DIR)/dorvatak

test-build:
	@scripts/install-deps.sh build test
	@scripts/make-test-cert.sh $(TEST_DIR)/tls $(TEST_HOST)
	@cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVATAK_BUILD_TESTS=ON -DDORVATAK_WERROR=ON \
	  -DDORVATAK_APP_ORIGIN=$(TEST_ORIGIN) -DDORVATAK_TRUSTED_ORIGINS=$(TEST_TRUSTED_ORIGIN) \
	  -DDORVATAK_TEST_CERT=$(CURDIR)/$(TEST_DIR)/tls/cert.pem -DDORVATAK_TEST_TLS_DIR=$(CURDIR)/$(TEST_DIR)/tls >/dev/null
	@cmake --build $(TEST_DIR) -j$(JOBS)

test: test-build
	@cd $(TEST_DIR) && ctest --output-on-failure -j$(JOBS)

# The portable core alone: its libraries, the POSIX pieces and the unit tests, built and run
# with nothing of a desktop installed (the packages of role "core"). CI runs it in a fresh root
# that has no GTK, WebKit or GLib (scripts/test-core-alone.sh).
CORE_DIR := build/core
test-core:
	@scripts/install-deps.sh core
	@cmake -S . -B $(CORE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVATAK_CORE_ONLY=ON -DDORVATAK_WERROR=ON \
	  -DDORVATAK_APP_ORIGIN=$(TEST_ORIGIN) >/dev/null
	@cmake --build $(CORE_DIR) -j$(JOBS)
	@cd $(CORE_DIR) && ctest -L unit --output-on-failure -j$(JOBS)

# A shorter run for a second Debian release in CI: the build, the unit, backend, configuration,
# front program, kit and packaging tests, and the end-to-end cases labelled smoke (one or two of each
# area, and every case of what differs between releases: the engine's version, its codecs and
# file drops). tests/e2e/CMakeLists.txt lists them.
SMOKE_LABELS := ^(unit|backend|config|front|kit|packaging|smoke)$$
test-smoke: test-build
	@cd $(TEST_DIR) && ctest --output-on-failure -j$(JOBS) -L '$(SMOKE_LABELS)'

# The Debian package of a release build, compiled with Debian's hardening flags as a
# Debian build would be (build type None: the flags are dpkg-buildflags' alone).
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package: deps
	@cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=None \
	  -DCMAKE_C_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" >/dev/null
	@cmake --build $(PACKAGE_DIR) -j$(JOBS)
	@cd $(PACKAGE_DIR) && cpack -G DEB

bench:
	@scripts/run-bench.sh

# The unit tests under AddressSanitizer with its leak check and UndefinedBehaviorSanitizer.
# Built with clang: GCC 12's UBSan miscompiles some of the array indexing it instruments.
# Then the unit tests again under ThreadSanitizer, among them the second launches that a
# listener thread hears while the shell acts on its loop. The shell itself is not run under
# ThreadSanitizer: GLib locks with futexes that the sanitizer cannot see, so every hand-over
# through a GLib thread pool reads to it as a race in this project's code (docs/reliability.md).
SANITIZE_DIR := build/sanitize
TSAN_DIR := build/tsan
sanitize: tsan-build
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDORVATAK_BUILD_TESTS=ON -DDORVATAK_SANITIZE=ON -DDORVATAK_WERROR=ON -DDORVATAK_APP_ORIGIN=$(TEST_ORIGIN) >/dev/null
	@cmake --build $(SANITIZE_DIR) -j$(JOBS) --target dorvatak_unit_tests
	@cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -L unit --output-on-failure -j$(JOBS)
	@cd $(TSAN_DIR) && TSAN_OPTIONS=second_deadlock_stack=1 ctest -L unit --output-on-failure -j$(JOBS)

# The ThreadSanitizer build, with warnings as errors: the unit tests, and the shell too, so
# that clang compiles the desktop backend with the project's warnings on every CI run (the
# AddressSanitizer build compiles only the core). `make tidy` reads its compile_commands.json.
tsan-build:
	@scripts/install-deps.sh build test fuzz
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDORVATAK_BUILD_TESTS=ON -DDORVATAK_SANITIZE_THREAD=ON -DDORVATAK_WERROR=ON \
	  -DDORVATAK_APP_ORIGIN=$(TEST_ORIGIN) >/dev/null
	@cmake --build $(TSAN_DIR) -j$(JOBS) --target dorvatak_unit_tests dorvatak

# clang-tidy over every source file in src/ with the checks of .clang-tidy; any finding in
# src/ fails. It needs the generated headers, so it uses a build that made them.
tidy: tsan-build
	@scripts/install-deps.sh tidy
	@run-clang-tidy-14 -p $(TSAN_DIR) -j$(JOBS) -quiet '^$(CURDIR)/src/' >$(TSAN_DIR)/tidy.log 2>&1 \
	  || { grep -v '^clang-tidy-14 \|^[0-9]* warnings\? generated\|^Suppressed \|^Use -header-filter' \
	         $(TSAN_DIR)/tidy.log >&2; echo "make tidy: findings in src/ (above)" >&2; exit 1; }
	@echo "make tidy: no findings in src/"

# Every fuzz target for FUZZ_SECONDS each; tests/fuzz/run.sh prints executions and coverage.
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps.sh build test fuzz
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDORVATAK_FUZZ=ON -DDORVATAK_APP_ORIGIN=$(TEST_ORIGIN) >/dev/null
	@cmake --build $(FUZZ_DIR) -j$(JOBS) --target dorvatak_fuzzers
	@tests/fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# Lays out every C++ file as .clang-format says; `make test` fails on a file that differs.
format:
	@scripts/install-deps.sh test
	@scripts/format.sh

clean:
	rm -rf build
