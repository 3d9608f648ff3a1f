# The two commands a user needs: `make run` and `make test`. Both install
# missing Debian packages first, configure and build.
BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake g++ make python3 pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            libncurses-dev libsdl2-dev libsdl2-image-dev libvterm-dev libpng-dev zlib1g-dev \
            xvfb xdotool imagemagick

.PHONY: all deps configure build run demo logo test bench screenshots clean

all: build

# Installs what is missing: as root with apt-get, else through sudo; when
# neither works, stops with the one command to run.
deps:
	@missing=""; \
	for p in $(PACKAGES); do \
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

configure: deps
	@cmake -S . -B $(BUILD) -DZENTH_TESTS=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/pack && ./ZENTHAPP

demo: build
	cd $(BUILD)/pack && ./wavedemo

logo: build
	cd $(BUILD)/pack && ./logoview

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps
	@cmake -S . -B $(BUILD) -DZENTH_TESTS=ON -DZENTH_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; (cd $(BUILD)/pack && $(CURDIR)/$$b) || exit 1; done

# The README's pictures, drawn by the programs' own code and data.
screenshots: build
	@mkdir -p docs
	cd $(BUILD)/pack && ../zenthapp/zenth_shots $(CURDIR)/docs
	cd $(BUILD)/pack && convert quazmor.pcx -filter point -resize 640x480! $(CURDIR)/docs/wavedemo.png
	convert docs/logoview.png -filter point -resize 640x480! docs/logoview.png

clean:
	rm -rf $(BUILD)
