# Vireel: `make play` and `make test` do all the set-up on a fresh Debian 12 machine.
BUILD ?= build
ASAN_BUILD ?= build-asan
LTO_BUILD ?= build-lto
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
# Extra cmake settings for every configure (CI adds -DVIREEL_WERROR=ON).
CMAKE_FLAGS ?=

.PHONY: all play test bench test-asan test-lto fuzz install deb clean

all: $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS)

# Each configure step runs once; later runs only build what changed. A build made for playing is
# configured again with the tests switched on the first time `make test` runs in it.
$(BUILD)/CMakeCache.txt:
	@bash tools/install-deps.sh play
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null

play: $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target vireel
	./$(BUILD)/vireel

# Switches a cache option on (once) after installing the packages it needs: $(1) build, $(2) option, $(3) package sets.
define enable_option
	@grep -q '^$(2):BOOL=ON' $(1)/CMakeCache.txt 2>/dev/null || { bash tools/install-deps.sh $(3) && \
		cmake -S . -B $(1) -D$(2)=ON $(CMAKE_FLAGS) >/dev/null; }
endef

test: $(BUILD)/CMakeCache.txt
	$(call enable_option,$(BUILD),BUILD_TESTING,test)
	@cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: $(BUILD)/CMakeCache.txt
	$(call enable_option,$(BUILD),BUILD_TESTING,test)
	$(call enable_option,$(BUILD),VIREEL_BENCH,bench)
	@cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done
	@echo "== bench/startup_window.sh"; bash bench/startup_window.sh $(BUILD)/vireel .
	@echo "== bench/live_window.sh"; bash bench/live_window.sh $(BUILD)/vireel
	@echo "== bench/live_cost.sh"; bash bench/live_cost.sh $(BUILD)/vireel
	@echo "== bench/frame_instructions.sh"; bash bench/frame_instructions.sh $(BUILD)/vireel
	@echo "== bench/replay_tool_startup.sh"; bash bench/replay_tool_startup.sh $(BUILD)

$(ASAN_BUILD)/CMakeCache.txt:
	@bash tools/install-deps.sh test asan
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DVIREEL_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null

# The window scripts and the packaging check run the programs as they ship; here the code is checked.
test-asan: $(ASAN_BUILD)/CMakeCache.txt
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -E '_window$$|^install_files$$'

# The whole program optimised as one: g++ reports any two different definitions of one name (-Wodr).
$(LTO_BUILD)/CMakeCache.txt:
	@bash tools/install-deps.sh test
	@cmake -S . -B $(LTO_BUILD) -DCMAKE_BUILD_TYPE=Release -DVIREEL_LTO=ON $(CMAKE_FLAGS) >/dev/null

test-lto: $(LTO_BUILD)/CMakeCache.txt
	@cmake --build $(LTO_BUILD) -j $(JOBS)

# Plays arbitrary bytes as replay files for FUZZ_SECONDS; new inputs collect in $(FUZZ_BUILD)/corpus,
# tests/fuzz/corpus holds the seeds, and a failing input is written to $(FUZZ_BUILD)/.
fuzz:
	@bash tools/install-deps.sh test asan
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVIREEL_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target replay_fuzz
	@mkdir -p $(FUZZ_BUILD)/corpus
	$(FUZZ_BUILD)/replay_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=40000 -timeout=60 \
		-artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus tests/fuzz/corpus

# The game and vireel-replay in $(PREFIX)/bin, the pictures in $(PREFIX)/share/vireel/Vireel_Data,
# the desktop entry, icons, metainfo and man pages under $(PREFIX)/share.
PREFIX ?= $(HOME)/.local
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, installing under /usr: $(BUILD)/vireel_<version>_<arch>.deb.
deb: all
	@bash tools/install-deps.sh deb
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(LTO_BUILD) $(FUZZ_BUILD)
