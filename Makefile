# Set-up: `make demo` builds and runs the tool; `make test` builds and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
export CCACHE_DIR ?= $(CURDIR)/.ccache
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_COMPILERCHECK ?= content

.PHONY: deps configure build test demo clean

deps:
	scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake -S . -B $(BUILD_DIR) -G Ninja; fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

demo: build
	scripts/demo $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
