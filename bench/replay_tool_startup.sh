#!/usr/bin/env bash
# Whole-process cost of vireel-replay against /bin/true, the way a script or a shell prompt would
# run it: `info` of one file and `verify` of a corpus of 25 varied games (the longest 18,076
# frames). Prints each command's median wall time over RUNS runs and its excess over /bin/true.
# Usage: bash bench/replay_tool_startup.sh [build-dir [runs]]
set -eu
BUILD=$(realpath "${1:-build}")
RUNS=${2:-30}
CORPUS=$(mktemp -d /tmp/vireel-bench-XXXXXX)
trap 'rm -rf "$CORPUS"' EXIT

"$BUILD/make_replay_corpus" "$CORPUS" 25 >/dev/null
TOOL="$BUILD/vireel-replay"
echo "vireel-replay links: $(ldd "$TOOL" | awk '{print $1}' | tr '\n' ' ')"

python3 - "$RUNS" "$TOOL" "$CORPUS" <<'PY'
import glob, os, statistics, subprocess, sys, time
runs, tool, corpus = int(sys.argv[1]), sys.argv[2], sys.argv[3]
files = sorted(glob.glob(os.path.join(corpus, "*.dat")))
commands = {
    "/bin/true": ["/bin/true"],
    "info": [tool, "info", files[0]],
    "verify x25": [tool, "verify"] + files,
}
def median_ms(argv):
    times = []
    for _ in range(runs + 1):  # the first run warms the caches and is not counted
        start = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times[1:])
base = median_ms(commands["/bin/true"])
print(f"{'command':12} {'median ms':>10} {'over /bin/true':>15}")
for name, argv in commands.items():
    m = median_ms(argv)
    print(f"{name:12} {m:10.2f} {m - base:15.2f}")
PY
