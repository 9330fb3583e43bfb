# The two commands of the README: `make run` and `make test`. Both install what is missing
# on a Debian 12 machine first (scripts/install-deps.sh reads deps/debian-packages.txt).
JOBS ?= 2
RELEASE_DIR := build/release
TEST_DIR := build/test
PACKAGE_DIR := build/package
TEST_HOST := 127.0.0.1
TEST_PORT := 47443
TEST_ORIGIN := https://$(TEST_HOST):$(TEST_PORT)

.PHONY: all deps run build test test-build package bench clean

all: build

deps:
	@scripts/install-deps.sh build

build: deps
	@cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(RELEASE_DIR) -j$(JOBS)

run: build
	$(RELEASE_DIR)/dorvatak

test-build:
	@scripts/install-deps.sh build test
	@scripts/make-test-cert.sh $(TEST_DIR)/tls $(TEST_HOST)
	@cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVATAK_BUILD_TESTS=ON \
	  -DDORVATAK_APP_ORIGIN=$(TEST_ORIGIN) -DDORVATAK_TEST_CERT=$(CURDIR)/$(TEST_DIR)/tls/cert.pem \
	  -DDORVATAK_TEST_TLS_DIR=$(CURDIR)/$(TEST_DIR)/tls >/dev/null
	@cmake --build $(TEST_DIR) -j$(JOBS)

test: test-build
	@cd $(TEST_DIR) && ctest --output-on-failure -j$(JOBS)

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

clean:
	rm -rf build
