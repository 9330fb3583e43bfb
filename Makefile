# The two commands of the README: `make run` and `make test`. Both install what is missing
# on a Debian 12 machine first (scripts/install-deps.sh reads deps/debian-packages.txt).
JOBS ?= 2
RELEASE_DIR := build/release
TEST_DIR := build/test
TEST_HOST := 127.0.0.1
TEST_PORT := 47443
TEST_ORIGIN := https://$(TEST_HOST):$(TEST_PORT)

.PHONY: all deps run build test test-build clean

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

clean:
	rm -rf build
