# Two entry points: `make run` builds and starts the game, `make test` builds and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test test-threads deps build-release build-debug check-release bench format

deps:
	./scripts/install-deps.sh

build-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target halvicor

build-debug: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

# Every target of the release build, with warnings as errors (CI runs it beside the tests).
check-release: deps
	cmake --preset release -B build/release-strict -DHALVICOR_WERROR=ON
	cmake --build build/release-strict -j $(JOBS)

run: build-release
	./build/release/halvicor $(ARGS)

test: build-debug
	ctest --preset debug -j $(JOBS)

# The login's and the services' thread hand-overs under ThreadSanitizer.
test-threads: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

bench: build-release
	cmake --build --preset release -j $(JOBS) --target world_bench physics_bench nav_bench multiplayer_bench backend_bench nrbf_bench arrows_bench accounts_bench soldiers_bench battle_bench rewarded_video_bench scene_load_bench frame_bench server_bench online_traffic_bench
	./scripts/run-benchmarks.sh

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')
