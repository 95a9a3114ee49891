# Entry points: `make run` builds and starts the program on the demo data, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build test run programs demo clean

# The packages are asked for again only when dpkg's database or the list changed since they were last all there.
DPKG_STATUS := $(wildcard /var/lib/dpkg/status)
deps: $(BUILD)/deps.stamp
$(BUILD)/deps.stamp: scripts/install-deps.sh $(DPKG_STATUS)
	@bash scripts/install-deps.sh
	@mkdir -p $(BUILD) && touch $@

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Only what `run` starts: the program, the tool that makes the demo, and the FFmpeg module the program opens. The
# build folder is configured once; ninja reconfigures it by itself when a CMakeLists.txt changes.
programs: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target morivane morivane-tool mv_ffmpeg

# The demo is made again only when the tool changed since it was last made (demo.stamp beside it); the stamp is
# removed first, so that a generation that fails is made again next time. save/ is the player's and stays.
demo: programs
	@if [ ! -f $(BUILD)/demo.stamp ] || [ $(BUILD)/morivane-tool -nt $(BUILD)/demo.stamp ]; then \
	  rm -f $(BUILD)/demo.stamp && $(BUILD)/morivane-tool demo $(BUILD)/demo && touch $(BUILD)/demo.stamp; \
	fi

run: demo
	@cd $(BUILD)/demo && ../morivane

clean:
	@rm -rf $(BUILD)
