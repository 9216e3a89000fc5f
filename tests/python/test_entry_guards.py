"""Every script that starts worker processes guards its entry with
`if __name__ == "__main__":`: a spawned worker imports the main script
again, and an unguarded one starts copies of itself without end. The
scripts are the benchmarks and tools in Python and the Python blocks of
the docs; pytest's own entry is guarded for the test modules."""

import re
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
STARTS_WORKERS = re.compile(
    r"LocalCluster|Client\(|multiprocessing|ProcessPool|scheduler=\"processes\"|dask worker"
)
GUARD = re.compile(r"^if __name__ == [\"']__main__[\"']:", re.MULTILINE)


def scripts():
    for folder in ("bench", "tools"):
        for path in sorted((ROOT / folder).rglob("*.py")):
            yield str(path.relative_to(ROOT)), path.read_text()
    for path in sorted((ROOT / "docs").glob("*.md")):
        blocks = re.findall(r"^```python\n(.*?)^```", path.read_text(), re.MULTILINE | re.DOTALL)
        for n, block in enumerate(blocks):
            yield f"{path.relative_to(ROOT)} block {n + 1}", block


SCRIPTS = [s for s in scripts() if STARTS_WORKERS.search(s[1])]


def test_there_are_such_scripts():
    assert any(name.startswith("docs/") for name, _ in SCRIPTS)
    assert any(name.startswith("bench/") for name, _ in SCRIPTS)


@pytest.mark.parametrize("name,text", SCRIPTS, ids=[name for name, _ in SCRIPTS])
def test_a_script_that_starts_workers_guards_its_entry(name, text):
    assert GUARD.search(text), f"{name} starts worker processes without the guard"
