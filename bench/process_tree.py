"""The processes a shell started, and their memory, from /proc."""
from pathlib import Path


def descendants(pid):
    children = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            ppid = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        if ppid == pid:
            children.append(int(entry.name))
    return children + [d for c in children for d in descendants(c)]


def memory_kib(pid, field="Pss", tree=True):
    """`field` of smaps_rollup (Pss, Rss, …) summed over the process and all it started, or of
    the process alone when not `tree`."""
    total = 0
    for p in [pid] + (descendants(pid) if tree else []):
        try:
            for line in Path(f"/proc/{p}/smaps_rollup").read_text().splitlines():
                if line.startswith(field + ":"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total
