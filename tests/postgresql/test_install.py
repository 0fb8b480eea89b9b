"""cmake --install puts hvlic.so into the server's library folder by a
rename, never by rewriting the file in place: a server that has the old file
mapped goes on reading the old bytes, and nothing is left beside the new
file. Installed to a folder of the test's own, never the system's."""

import mmap
import os
import subprocess
from pathlib import Path

import pytest

BUILD = os.environ.get("HVLIC_BUILD_DIR")
pytestmark = pytest.mark.skipif(not BUILD, reason="no build tree (the package's test)")


def install(prefix):
    subprocess.run(
        [os.environ["HVLIC_CMAKE"], "--install", BUILD, "--prefix", str(prefix)],
        check=True,
        capture_output=True,
    )


def test_a_new_install_replaces_the_file_by_a_rename(tmp_path):
    prefix = tmp_path / "prefix"
    install(prefix)
    folder = prefix / os.environ["HVLIC_PG_PKGLIBDIR"]
    installed = folder / "hvlic.so"
    assert installed.read_bytes() == (Path(BUILD) / "postgresql/hvlic.so").read_bytes()
    assert os.access(installed, os.X_OK)
    with open(installed, "rb") as running:
        mapped = mmap.mmap(running.fileno(), 0, access=mmap.ACCESS_READ)
        before = mapped[:]
        inode = os.stat(installed).st_ino
        install(prefix)
        assert os.stat(installed).st_ino != inode
        # The mapping, as a running server has it, still reads the old file.
        assert mapped[:] == before
        mapped.close()
    assert sorted(p.name for p in folder.iterdir()) == ["hvlic.so"]
    manifest = (Path(BUILD) / "install_manifest.txt").read_text().split("\n")
    assert str(installed) in manifest
