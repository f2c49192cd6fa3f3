# Set-up: `make demo` builds and runs the tool; `make test` builds and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# The compiler cache lives where ccache keeps it by default (under the home), so
# every checkout on one machine (a developer's, CI's fresh clone) shares it;
# CCACHE_BASEDIR makes the paths inside a checkout relative, so they match.
export CCACHE_BASEDIR ?= $(CURDIR)
# Objects carry debug information; without this the working directory would
# be part of every cache key and no other checkout could reuse an entry.
export CCACHE_NOHASHDIR ?= true
export CCACHE_COMPILERCHECK ?= content

.PHONY: deps configure build test demo clean settings-protos

deps:
	scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake -S . -B $(BUILD_DIR) -G Ninja; fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

# Rewrites the settings schema files under proto/ from their tables.
settings-protos: configure
	cmake --build $(BUILD_DIR) --target settings_protos

demo: build
	scripts/demo $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
