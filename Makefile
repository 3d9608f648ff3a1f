# The two commands a user needs: `make run` and `make test`. Both install
# missing Debian packages first, configure and build.
BUILD    ?= build
SAN_BUILD ?= build-san
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 300
# What the programs' build needs, and nothing more: `make run`, `make install`
# and the Debian package install only these (the X11 headers come with SDL2's
# but the window uses them itself).
PACKAGES := cmake g++ make python3 pkg-config libncurses-dev libsdl2-dev libx11-dev \
            libpng-dev zlib1g-dev
# What the tests and benchmarks add: GoogleTest, Benchmark, SDL2_image,
# libvterm and clang-format for their build, libimagequant for the art
# tools they test (ZENTH_ART_TOOLS); a virtual X server, real terminals, an
# ssh server the ssh test starts on a throwaway port, the sanitizer
# compiler, unzip for the release's archive, mkfs.ext4 for the record's
# full-disk test, dialog (the yardstick of ZENTHAPP's start in the
# benchmark); the checkers of desktop entries, metainfo and manual pages;
# and what `make deb` needs, whose package a test builds.
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev libsdl2-image-dev libvterm-dev \
            clang-format libimagequant-dev \
            xvfb xdotool imagemagick netpbm clang libclang-rt-14-dev llvm \
            xterm rxvt-unicode tmux xfonts-base openssh-server openssh-client unzip e2fsprogs \
            dialog desktop-file-utils appstream man-db groff-base $(DEB_PACKAGES)
# The Debian package: dpkg-buildpackage with debhelper, then lintian.
DEB_PACKAGES := dpkg-dev debhelper lintian
PREFIX   ?= /usr/local
# The page: Emscripten builds it, Chromium runs its tests. Node.js and npm
# come as Debian packages where the machine has no npm of its own.
WEB_PACKAGES := emscripten chromium $(if $(shell command -v npm 2>/dev/null),,nodejs npm)
WEB       ?= $(BUILD)/web
WEB_BUILD ?= $(BUILD)/wasm
# Debian's Emscripten finds its JavaScript modules (acorn) only so.
EM_ENV    := NODE_PATH=/usr/share/nodejs

# The sanitizer build halts on the first report of any kind; leaks are
# checked except the system libraries' own (tools/sanitizers/lsan.supp, whose
# GL driver entry needs the full allocation stacks of fast_unwind_on_malloc=0).
# The fuzz targets load no GL driver and run faster with the quick stacks.
SAN_OPTS := UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
            LSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitizers/lsan.supp:print_suppressions=0
SAN_ENV  := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0 $(SAN_OPTS)
FUZZ_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 $(SAN_OPTS)

.PHONY: all deps test-deps deb-deps web-deps web web-serve web-npm web-base configure build test-build san-build run demo logo install deb test test-plain test-san fuzz bench screenshots release clean

all: build

# Installs what is missing: as root with apt-get, else through sudo; when
# neither works, stops with the one command to run.
define install_missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then \
	    (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing) || exit 1; \
	  elif command -v sudo >/dev/null 2>&1 && sudo apt-get update -qq && \
	       sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; then :; \
	  else \
	    echo "Some packages are missing. Run this, then make again:"; \
	    echo "  sudo apt-get install$$missing"; exit 1; \
	  fi; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

web-deps:
	$(call install_missing,$(WEB_PACKAGES))

test-deps:
	$(call install_missing,$(TEST_PACKAGES))

deb-deps:
	$(call install_missing,$(DEB_PACKAGES))

# The programs alone (ZENTH_TESTS=OFF, and no art tools for groups:
# ZENTH_ART_TOOLS=OFF): `make run`, `make install`. A build
# folder the tests configured keeps its tests where only data files are
# wanted (the page's).
configure: deps
	@cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DZENTH_TESTS=OFF -DZENTH_ART_TOOLS=OFF) >/dev/null

build: configure
	@cmake -S . -B $(BUILD) -DZENTH_TESTS=OFF -DZENTH_ART_TOOLS=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The programs with their tests.
test-build: deps test-deps
	@cmake -S . -B $(BUILD) -DZENTH_TESTS=ON -DZENTH_ART_TOOLS=ON -DZENTH_WEB_TESTS=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/pack && ./ZENTHAPP

# The install: `make install PREFIX=/usr/local DESTDIR=/tmp/root` (the
# default prefix is /usr/local; DESTDIR is put before it).
install: build
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# $(BUILD)/deb/zenth-pack_<version>_<arch>.deb from debian/, checked by lintian.
deb: deps deb-deps
	python3 dist/build_deb.py --source . --out $(BUILD)/deb --jobs $(JOBS)

demo: build
	cd $(BUILD)/pack && ./wavedemo

logo: build
	cd $(BUILD)/pack && ./logoview

# Every test twice: in the normal build, then in the clang build with
# AddressSanitizer, UndefinedBehaviorSanitizer and the short fuzz runs.
test: test-plain test-san

test-plain: test-build web web-npm
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The page in $(WEB): index.html, the three programs as JavaScript and
# WebAssembly, their data files from the native build's pack.
web: configure web-deps
	@cmake --build $(BUILD) -j $(JOBS) --target quazmor_pcx logoview_data
	@$(EM_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DZENTH_PACK_DIR=$(CURDIR)/$(BUILD)/pack -DZENTH_WEB_OUT=$(CURDIR)/$(WEB) >/dev/null
	@$(EM_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

WEB_PORT ?= 8437
web-serve: web
	node web/serve.mjs $(WEB) $(WEB_PORT)

# The browser tests' driver (puppeteer-core), as the lock file pins it.
web-npm: web-deps
	@if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then \
	  cd web && npm ci --no-audit --no-fund; fi

san-build: deps test-deps
	@cmake -S . -B $(SAN_BUILD) -DZENTH_TESTS=ON -DZENTH_SANITIZE=ON -DZENTH_FUZZ=ON \
	  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)

test-san: san-build
	cd $(SAN_BUILD) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600

# Each fuzz target for FUZZ_SECONDS (default 300); new inputs stay in the
# build folder, crashes are named and fail the run.
fuzz: san-build
	$(FUZZ_ENV) fuzz/run_fuzz.sh $(SAN_BUILD) $(FUZZ_SECONDS)

# Today's page for the page benchmark to measure beside: the page as it
# was before it drew with WebGL and paced its waits by animation frames,
# built from that commit's sources into its own folder.
WEB_BASE_COMMIT ?= 68d1508
WEB_BASE ?= $(BUILD)/web-base
web-base: web
	@if [ "$$(cat $(WEB_BASE)/commit 2>/dev/null)" != "$(WEB_BASE_COMMIT)" ]; then \
	  rm -rf $(WEB_BASE) && mkdir -p $(WEB_BASE)/src && \
	  git archive $(WEB_BASE_COMMIT) | tar -x -C $(WEB_BASE)/src && \
	  $(EM_ENV) emcmake cmake -S $(WEB_BASE)/src -B $(WEB_BASE)/wasm -DCMAKE_BUILD_TYPE=Release \
	    -DZENTH_PACK_DIR=$(CURDIR)/$(BUILD)/pack -DZENTH_WEB_OUT=$(CURDIR)/$(WEB_BASE)/web >/dev/null && \
	  $(EM_ENV) cmake --build $(WEB_BASE)/wasm -j $(JOBS) >/dev/null && \
	  echo $(WEB_BASE_COMMIT) > $(WEB_BASE)/commit; fi

bench: test-build web web-npm web-base
	@cmake -S . -B $(BUILD) -DZENTH_TESTS=ON -DZENTH_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; (cd $(BUILD)/pack && $(CURDIR)/$$b) || exit 1; done
	@$(EM_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DZENTH_BENCH=ON >/dev/null
	@$(EM_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target web_bench
	@echo "== web (headless Chromium)"; node web/tests/bench.mjs $(WEB) $(WEB_BUILD) $(WEB_BASE)/web

# The README's pictures, drawn by the programs' own code and data and
# scaled to 4:3 by the window's scaler, as the window shows them.
screenshots: build
	@mkdir -p docs
	cd $(BUILD)/pack && ../zenthapp/zenth_shots $(CURDIR)/docs

# The pack as the group releases it: $(BUILD)/zenth-pack-<version>.zip with
# the programs, their data, the page, README, LICENSE, FILE_ID.DIZ and an
# NFO (tools/release/make_release.py; the same sources give the same bytes).
# RELEASE_PCX=FILE and RELEASE_LOGO=FILE ship a group's own pictures.
release: build web
	@python3 tools/release/make_release.py --source . --pack $(BUILD)/pack --web $(WEB) --out $(BUILD) \
	  $(if $(RELEASE_PCX),--quazmor $(RELEASE_PCX)) $(if $(RELEASE_LOGO),--logo $(RELEASE_LOGO))

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
