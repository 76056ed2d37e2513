#!/usr/bin/env python3
"""Checks the direction of includes between the source folders, and that game code reaches the
window, network and database libraries only through the engine layer. Prints every offending line
and exits 1 when there is one."""
import pathlib
import re
import sys

# What each folder of src/ may include (besides itself); a folder missing here may include anything.
ALLOWED = {
    "platform": set(),
    "data": {"platform"},
    "rules": {"data", "platform"},
    "feedback": {"rules", "data", "platform"},
    "battle": {"units", "rules", "data", "feedback", "platform"},
    "units": {"battle", "rules", "data", "feedback", "platform"},
    "lobby": {"online", "rules", "data", "feedback", "platform"},
    "online": {"lobby", "rules", "data", "feedback", "platform"},
    "client": {"platform"},
}
# System headers only the engine layer, the client and the server may include.
HOST_ONLY = re.compile(r"#\s*include\s*<(SDL|enet/|sqlite3|epoxy/|GL/|sodium|DetourCrowd|Recast|openssl/|libpq|fribidi|thai/|hb[.-]|png\.h)")
OWN_INCLUDE = re.compile(r'#\s*include\s*"([a-z_]+)/')
HOST_FOLDERS = {"platform", "client", "server"}


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    faults = []
    for path in sorted((root / "src").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(root / "src").parts[0]
        allowed = ALLOWED.get(folder)
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            where = f"{path.relative_to(root)}:{number}"
            m = OWN_INCLUDE.match(line.strip())
            if m and allowed is not None and m.group(1) != folder and m.group(1) not in allowed:
                faults.append(f"{where}: {folder}/ may not include {m.group(1)}/: {line.strip()}")
            if folder not in HOST_FOLDERS and HOST_ONLY.match(line.strip()):
                faults.append(f"{where}: {folder}/ reaches a host library directly: {line.strip()}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the layering")
        return 1
    print("layering ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
