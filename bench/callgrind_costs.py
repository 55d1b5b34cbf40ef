#!/usr/bin/env python3
# Instructions a frame of the functions named, from a callgrind output file: the sum over every
# call site of each one of its calls and of the instructions spent in it and below (callgrind
# names a function in full once, then by its number), divided by the calls of FRAME_FUNCTION.
# Usage: callgrind_costs.py CALLGRIND_OUT FRAME_FUNCTION NAME...
import re
import sys

path, frame_function, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
names, calls, cost = {}, {}, {}
target, expect_cost = None, False
for line in open(path, errors="replace"):
    m = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line)
    if m:
        if m.group(2):
            names[m.group(1)] = m.group(2).split("(")[0].strip()
        if line.startswith("cfn="):
            target = names.get(m.group(1))
        continue
    if line.startswith("calls="):
        calls[target] = calls.get(target, 0) + int(line.split("=")[1].split()[0])
        expect_cost = True
        continue
    if expect_cost:
        parts = line.split()
        if len(parts) >= 2:
            cost[target] = cost.get(target, 0) + int(parts[1])
        expect_cost = False
frames = calls.get(frame_function, 0)
if not frames:
    sys.exit("no frame was counted")
print("frames run under callgrind: %d" % frames)
for name in wanted:
    print("%-26s %12.0f instructions a frame" % (name, cost.get(name, 0) / frames))
