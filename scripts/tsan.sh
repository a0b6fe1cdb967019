#!/usr/bin/env bash
# Builds the tests of the capture's worker thread, of the stand-in host that hands its packets
# on and of history's writer and counting threads with ThreadSanitizer (clang) and runs them:
# every report fails the run.
#   scripts/tsan.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

tests=(CaptureWorkerTest StandinHostTest CaptureDecoderTest SlotRingTest LiveFeedsHostTest
  BackgroundHistoryStoreTest BackgroundHistoryTest)
flags="-fsanitize=thread -fno-omit-frame-pointer -g -O1"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DRELAYWATCH_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan --parallel 4 --target "${tests[@]}"

# Reports from inside Qt's uninstrumented libraries that our code cannot reach are suppressed,
# each with its reason, in scripts/tsan.supp.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
regex="^($(IFS='|'; echo "${tests[*]}"))"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-tsan --output-on-failure --parallel 4 \
  -R "$regex(\\.|\$)" "$@"
