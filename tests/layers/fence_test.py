#!/usr/bin/env python3
"""The layers are fenced by the compiler, not only by the layer check: a file
of host_core that includes SDL, a window header or the terminal's does not
compile with host_core's own flags, while one that includes a core header
does. Takes each compile line from the build's compile_commands.json.
    fence_test.py BUILD_DIR SOURCE_DIR"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

build, source = sys.argv[1], sys.argv[2]
with open(os.path.join(build, "compile_commands.json")) as f:
    commands = json.load(f)
core_file = os.path.join(source, "host/core/pacing.cpp")
entry = next((c for c in commands if os.path.realpath(c["file"]) == os.path.realpath(core_file)), None)
if entry is None:
    sys.exit(f"no compile command for {core_file}")
arguments = entry.get("arguments") or shlex.split(entry["command"])

def compiles(include):
    with tempfile.TemporaryDirectory() as scratch:
        file = os.path.join(scratch, "fenced.cpp")
        with open(file, "w") as out:
            out.write(f"#include {include}\nint fenced() {{ return 0; }}\n")
        args = [a for a in arguments]
        # The same flags, on the scratch file instead of the core's own.
        args = [file if os.path.realpath(os.path.join(entry["directory"], a)) == os.path.realpath(core_file) else a
                for a in args]
        if "-o" in args:
            args[args.index("-o") + 1] = os.path.join(scratch, "fenced.o")
        args = [a for a in args if a not in ("-MD",)]
        for flag in ("-MT", "-MF"):
            while flag in args:
                i = args.index(flag)
                del args[i:i + 2]
        return subprocess.run(args, cwd=entry["directory"], capture_output=True).returncode == 0

failures = []
if not compiles('"host/core/pacing.h"'):
    failures.append("a core file including a core header does not compile: the check itself is broken")
for include in ("<SDL.h>", '"host/sdl/window.h"', '"host/posix/terminal.h"', '"host/web/page/page_clock.h"'):
    if compiles(include):
        failures.append(f"a core file including {include} compiles")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
