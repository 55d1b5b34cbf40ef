# Vireel: `make play` and `make test` do all the set-up on a fresh Debian 12 machine. In tiers:
# `make` builds with what is installed and says what is missing, `make deps` installs it (the one
# target that calls apt, through tools/install-deps.sh; play, test, web and server call it),
# `make check` runs the headless tests, `make test` every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
LTO_BUILD ?= build-lto
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
# Seconds any one test may take unless it sets its own limit: a test that hangs fails instead of
# holding the run (the longest take about a minute under the sanitizers).
TEST_TIMEOUT ?= 300
# Extra cmake settings, applied when a build folder is first configured (CI adds -DVIREEL_WERROR=ON
# in fresh folders of its own, so they always apply).
CMAKE_FLAGS ?=

.PHONY: all deps configure check play server test bench test-asan test-lto fuzz install deb clean web web-compile web-serve

all: configure
	@cmake --build $(BUILD) -j $(JOBS)
	$(server_note)

# The package sets `make deps` installs (DEPS="bench asan" for others): all that `make test` needs.
DEPS ?= play test server server-test web
deps:
	@bash tools/install-deps.sh $(DEPS)

# Installs the package sets $(1) through `make deps`.
need = @$(MAKE) deps DEPS="$(1)"

# Stops with what is missing for the package sets $(1), without installing it.
define have
	@bash tools/install-deps.sh --check $(1) || { echo "make: install them with 'make deps' (or 'make test', which installs them first)" >&2; exit 1; }
endef

# Configures $(BUILD) once with what is installed; later runs only build what changed. A build
# whose server was skipped looks for its libraries again. A build made for playing is configured
# again with the tests switched on the first time `make check` or `make test` runs in it.
configure:
	$(call have,play)
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
		cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null; \
	elif ! $(server_settled); then cmake $(BUILD) >/dev/null; fi

# Whether the build has its vireel-server, or was told to go without.
server_settled = grep -q '^VIREEL_SERVER_BUILT:INTERNAL=1\|^VIREEL_SERVER:BOOL=OFF' $(BUILD)/CMakeCache.txt

# Says so when the build has no vireel-server, and which packages it lacks.
define server_note
	@$(server_settled) || { bash tools/install-deps.sh --check server; \
		echo "make: vireel-server skipped, its libraries are missing ('make deps' or 'make server' installs them)" >&2; }
endef

# The tests that need neither a window, a browser nor PostgreSQL: a quick round, installing nothing.
HEADLESS = -LE '^(window|browser|postgresql)$$'
check:
	$(call have,test)
	@$(MAKE) configure
	$(call enable_option,$(BUILD),BUILD_TESTING)
	@cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS) $(HEADLESS)
	$(server_note)

play:
	$(call need,play)
	@$(MAKE) configure
	@cmake --build $(BUILD) -j $(JOBS) --target vireel
	./$(BUILD)/vireel

# The browser build: compiled with emscripten in $(WEB_BUILD), laid out in $(BUILD)/web for any
# static web host. Debian's emscripten wants its node modules and a writable home.
WEB_BUILD ?= $(BUILD)/web-cmake
PORT ?= 8000
WEB_ENV = NODE_PATH=/usr/share/nodejs HOME=$(CURDIR)/$(WEB_BUILD)/home

GLYPH_ATLAS = $(CURDIR)/$(BUILD)/generated/glyph_atlas_data.cpp
TEXT_CATALOG = $(CURDIR)/$(BUILD)/generated/text_catalog.cpp

# The text is drawn from the glyph atlas, and the texts taken from the catalogue, the native build makes.
web:
	$(call need,web)
	@$(MAKE) configure
	@cmake $(BUILD) >/dev/null  # a build folder made before these targets existed learns them
	@cmake --build $(BUILD) -j $(JOBS) --target glyph_atlas text_catalog
	@$(MAKE) web-compile

# The emscripten part of `make web` alone, once the atlas is made (`make test` runs it beside the native build).
web-compile:
	@test -f $(WEB_BUILD)/CMakeCache.txt || { mkdir -p $(WEB_BUILD)/home && $(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) \
		-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVIREEL_GLYPH_ATLAS=$(GLYPH_ATLAS) \
		-DVIREEL_TEXT_CATALOG=$(TEXT_CATALOG) $(CMAKE_FLAGS) >/dev/null; }
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
	@bash tools/make_web.sh $(WEB_BUILD) . $(BUILD)/web

# Serves the browser build on http://127.0.0.1:$(PORT)/ (PORT=0: a free port, printed).
web-serve: web
	cd $(BUILD)/web && python3 -m http.server --bind 127.0.0.1 $(PORT)

# Switches a cache option on (once): $(1) build, $(2) option.
define enable_option
	@grep -q '^$(2):BOOL=ON' $(1)/CMakeCache.txt 2>/dev/null || cmake -S . -B $(1) -D$(2)=ON $(CMAKE_FLAGS) >/dev/null
endef

# vireel-server: its libraries, then $(BUILD)/vireel-server (configure looks for them again).
server:
	$(call need,server)
	@$(MAKE) configure
	@cmake --build $(BUILD) -j $(JOBS) --target vireel-server

# Everything: the packages of every test, then the browser build beside the native one (both need
# the glyph atlas and texts first).
test:
	$(call need,test server server-test web)
	@$(MAKE) configure
	$(call enable_option,$(BUILD),BUILD_TESTING)
	@cmake $(BUILD) >/dev/null  # a build folder made before these targets existed learns them
	@cmake --build $(BUILD) -j $(JOBS) --target glyph_atlas text_catalog
	@$(MAKE) web-compile & web=$$!; cmake --build $(BUILD) -j $(JOBS); native=$$?; wait $$web && exit $$native
	cd $(BUILD) && ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)

bench:
	$(call need,test bench server server-test)
	@$(MAKE) configure
	$(call enable_option,$(BUILD),BUILD_TESTING)
	$(call enable_option,$(BUILD),VIREEL_BENCH)
	@$(MAKE) web
	@cmake --build $(BUILD) -j $(JOBS) --target all make_replay_corpus
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done
	@echo "== bench/startup_window.sh"; bash bench/startup_window.sh $(BUILD)/vireel .
	@echo "== bench/live_window.sh"; bash bench/live_window.sh $(BUILD)/vireel
	@echo "== bench/pulse_floor.sh"; bash bench/pulse_floor.sh $(BUILD)/bench/pulse_floor
	@echo "== bench/live_cost.sh"; bash bench/live_cost.sh $(BUILD)/vireel
	@echo "== bench/sound_latency.sh"; bash bench/sound_latency.sh $(BUILD)/vireel
	@echo "== bench/frame_instructions.sh"; bash bench/frame_instructions.sh $(BUILD)/vireel
	@echo "== bench/ghost_instructions.sh"; bash bench/ghost_instructions.sh $(BUILD)
	@echo "== bench/replay_tool_startup.sh"; bash bench/replay_tool_startup.sh $(BUILD)
	@echo "== bench/server_load.sh"; bash bench/server_load.sh $(BUILD)
	@echo "== bench/rank_board.sh"; bash bench/rank_board.sh $(BUILD)
	@echo "== bench/shared_openings.cpp"; $(BUILD)/server/server_shared_openings 40 40
	@echo "== bench/web_bench.js"; node bench/web_bench.js $(BUILD)/web $(BUILD)/web_reference .

$(ASAN_BUILD)/CMakeCache.txt:
	$(call need,test asan)
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DVIREEL_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null

# The window scripts, the packaging check and the browser test (its page is built by `make test`)
# run the programs as they ship; here the code is checked.
test-asan: $(ASAN_BUILD)/CMakeCache.txt
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS) -LE '^(window|browser)$$' -E '^install_files$$'

# The whole program optimised as one: g++ reports any two different definitions of one name
# (-Wodr); then the headless tests run on what it built.
$(LTO_BUILD)/CMakeCache.txt:
	$(call need,test)
	@cmake -S . -B $(LTO_BUILD) -DCMAKE_BUILD_TYPE=Release -DVIREEL_LTO=ON $(CMAKE_FLAGS) >/dev/null

test-lto: $(LTO_BUILD)/CMakeCache.txt
	@cmake --build $(LTO_BUILD) -j $(JOBS)
	cd $(LTO_BUILD) && ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS) -LE '^(window|browser)$$' -E '^install_files$$'

# Plays arbitrary bytes as replay files for FUZZ_SECONDS; new inputs collect in $(FUZZ_BUILD)/corpus,
# tests/fuzz/corpus holds the seeds, and a failing input is written to $(FUZZ_BUILD)/.
fuzz:
	$(call need,test asan)
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVIREEL_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target replay_fuzz
	@mkdir -p $(FUZZ_BUILD)/corpus
	$(FUZZ_BUILD)/replay_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=40000 -timeout=60 \
		-artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus tests/fuzz/corpus

# The game, vireel-replay and vireel-server (when its libraries were there to build it) in
# $(PREFIX)/bin, the pictures in $(PREFIX)/share/vireel/Vireel_Data, the desktop entry, icons,
# metainfo and man pages under $(PREFIX)/share: the folders are GNUInstallDirs', set when the build
# is first configured (CMAKE_FLAGS=-DCMAKE_INSTALL_BINDIR=games).
PREFIX ?= $(HOME)/.local
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, installing under /usr: $(BUILD)/vireel_<version>_<arch>.deb.
deb:
	$(call need,deb)
	@$(MAKE) all
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(LTO_BUILD) $(FUZZ_BUILD)
