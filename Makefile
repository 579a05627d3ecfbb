# Tremora: `make run` starts the application, `make test` runs every test.
# Both do the whole set-up first (Debian packages, npm ci, build).

BUILD_DIR := build
CMAKE_DIR := $(BUILD_DIR)/cmake
APP       := $(BUILD_DIR)/bin/tremora
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup ui host build run test clean

all: build

setup:
	@scripts/setup.sh

ui: setup
	npm run build

host: ui
	cmake -S . -B $(CMAKE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(CMAKE_DIR) -j $(JOBS)

build: host

run: build
	@scripts/run-app.sh $(APP) $(ARGS)

test: build
	@scripts/test.sh

clean:
	rm -rf $(BUILD_DIR)
