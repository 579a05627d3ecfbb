# Tremora: `make run` starts the application, `make test` runs every test,
# `make check` the quick ones (lint, format, types, page and host unit tests).
# Both do the whole set-up first (Debian packages, npm ci, build) and then
# only redo what changed: the page is rebuilt when its sources change, and
# CMake is configured once and then builds incrementally.

BUILD_DIR := build
# Where set-up puts its own Node when the machine has none recent enough.
export PATH := $(CURDIR)/$(BUILD_DIR)/node/bin:$(PATH)
CMAKE_DIR := $(BUILD_DIR)/cmake
APP       := $(BUILD_DIR)/bin/tremora
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)

UI_DIST   := $(BUILD_DIR)/ui-dist/index.html
UI_INPUTS := $(shell find ui -type f -not -name '*.test.ts' -not -name '*.test.tsx') \
             package-lock.json vite.config.ts tsconfig.json
CMAKE_CACHE := $(CMAKE_DIR)/CMakeCache.txt

.PHONY: all setup ui host build run test check test-sanitize clean sounds voice-clips icons install package

all: build

# Cheap when everything is there: it only asks dpkg and compares the lock file.
setup:
	@scripts/setup.sh

ui: $(UI_DIST)

$(UI_DIST): $(UI_INPUTS) | setup
	npm run build

$(CMAKE_CACHE): | setup
	cmake -S . -B $(CMAKE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

host: $(UI_DIST) $(CMAKE_CACHE)
	@cmake --build $(CMAKE_DIR) -j $(JOBS)

build: host

run: build
	@scripts/run-app.sh $(APP) $(ARGS)

test: build
	@scripts/test.sh

# The everyday loop: needs only the host's unit tests built, not the page.
check: $(CMAKE_CACHE) | setup
	@cmake --build $(CMAKE_DIR) -j $(JOBS) --target tremora_unit_tests
	@scripts/check.sh

# Host unit tests and fuzz targets under ASan + UBSan, in build/sanitize.
test-sanitize: | setup
	@scripts/test-sanitize.sh

clean:
	rm -rf $(BUILD_DIR)

# Installs the executable, desktop entry and icons under PREFIX (DESTDIR
# stages into another root): `make install PREFIX=$$HOME/.local`.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(CMAKE_DIR) --prefix "$(PREFIX)" --strip

# A Debian package of the same files under /usr, in $(CMAKE_DIR).
package: build
	cd $(CMAKE_DIR) && cpack

# Remakes the alarm clips in assets/sounds/ (committed; the build only packs them).
sounds:
	@scripts/install-packages.sh sox lame bc
	@scripts/sounds/make-alarms.sh

# Remakes the character-voice clips in assets/sounds/character/ with Open JTalk
# (committed too; see scripts/voice/README.md).
voice-clips:
	@scripts/install-packages.sh open-jtalk open-jtalk-mecab-naist-jdic sox lame
	@node scripts/voice/make-clips.mjs

# Remakes the icon's PNG sizes in host/desktop/icons/ and host/resources/
# (committed too) from their SVG sources.
icons:
	@scripts/install-packages.sh librsvg2-bin
	@scripts/icons/make-icons.sh
