# Set-up: `make demo` builds and runs the tool; `make test` builds and runs every test in the
# normal build (`make test-fast`), then in the sanitizer build (`make test-sanitize`).
BUILD_DIR ?= build
# The sanitizer build links the schema objects of $(BUILD_DIR).
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
# The compiler cache lives where ccache keeps it by default (under the home), so
# every checkout on one machine (a developer's, CI's fresh clone) shares it;
# CCACHE_BASEDIR makes the paths inside a checkout relative, so they match.
export CCACHE_BASEDIR ?= $(CURDIR)
# Objects carry debug information; without this the working directory would
# be part of every cache key and no other checkout could reuse an entry.
export CCACHE_NOHASHDIR ?= true
export CCACHE_COMPILERCHECK ?= content
# The sanitizer build compiles against precompiled headers, which the cache
# takes only with these.
export CCACHE_SLOPPINESS ?= pch_defines,time_macros

.PHONY: deps configure build test test-fast configure-sanitize build-sanitize test-sanitize demo clean settings-protos

deps:
	scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake -S . -B $(BUILD_DIR) -G Ninja; fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# One after the other: the sanitizer build links the normal build's schema objects, and each
# takes every job.
test:
	$(MAKE) test-fast
	$(MAKE) test-sanitize

test-fast: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

configure-sanitize: configure
	@if [ ! -f $(SANITIZE_DIR)/build.ninja ]; then \
	  cmake -S . -B $(SANITIZE_DIR) -G Ninja -DORU_SANITIZE=ON -DORU_SHARED_PROTOS=$(abspath $(BUILD_DIR)); fi

# What it takes of the normal build first, with this run's jobs.
build-sanitize: configure-sanitize
	cmake --build $(BUILD_DIR) --target oru_protos_objects protoc-gen-oru oru oru_next_release release_stub -j $(JOBS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

test-sanitize: build-sanitize
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

# Rewrites the settings schema files under proto/ from their tables.
settings-protos: configure
	cmake --build $(BUILD_DIR) --target settings_protos

demo: build
	scripts/demo $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
