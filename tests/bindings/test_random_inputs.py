"""Random bytes through the Python API and the extension's three functions:
nothing crashes, and every interface gives the same verdict for the same
bytes. Seeded, so a failure repeats; the texts lean towards the alphabet and
the lengths around a license text's, where the rule has its edges."""

import json
import random

import pytest

import hvlic
from test_sqlite import connect

ALPHABET = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
COUNT = 3000


def random_texts(seed):
    rng = random.Random(seed)
    for _ in range(COUNT):
        length = rng.choice([rng.randrange(0, 12), rng.randrange(212, 232), rng.randrange(0, 600)])
        if rng.random() < 0.7:
            text = bytearray(rng.choices(ALPHABET, k=length))
            for _ in range(rng.randrange(0, 3)):
                if text:
                    text[rng.randrange(len(text))] = rng.randrange(256)
            yield bytes(text)
        else:
            yield rng.randbytes(length)


@pytest.mark.parametrize("seed", [1, 2])
def test_random_bytes(seed):
    db = connect()
    for text in random_texts(seed):
        try:
            license = hvlic.decode(text)
        except hvlic.LicenseError as error:
            license, refused = None, error
        (line,) = db.execute("SELECT hvlic_json(?)", (text,)).fetchone()
        rows = db.execute("SELECT * FROM hvlic(?)", (text,)).fetchall()
        forms = db.execute(
            "SELECT hvlic_form(?, 0), hvlic_form(?, 1), hvlic_form(?, 2), " "hvlic_form(?, 7)",
            (text,) * 4,
        ).fetchone()
        assert len(rows) == 1
        if license is None:
            assert forms == (None,) * 4
            assert json.loads(line) == {"error": rows[0][-1]}
            if refused.position is not None:
                # The reason's own words end at the first blank character's, if any.
                assert rows[0][-1].split(": U+")[0].endswith(f"column {refused.position + 1}")
        else:
            shown = tuple(f.encode() if isinstance(f, str) else f for f in forms)
            assert shown == tuple(
                license.format(f).encode("utf-8", "surrogateescape") for f in (0, 1, 2, 7)
            )
            assert rows[0][-1] is None
            # The bytes after a NUL inside a text field are no field's text and
            # are not carried: the fields and the opaque block come back.
            again = hvlic.decode(hvlic.make(**license.as_dict(), opaque_block=license.opaque_block))
            assert (again.as_dict(), again.opaque_block) == (
                license.as_dict(),
                license.opaque_block,
            )
        try:
            str_text = text.decode("utf-8")
        except UnicodeDecodeError:
            continue
        # As TEXT, the same bytes: the same JSON line.
        assert db.execute("SELECT hvlic_json(?)", (str_text,)).fetchone() == (line,)
    db.close()


@pytest.mark.parametrize("seed", [3])
def test_read_and_frame_agree_with_decode(seed):
    # read() and frame() take a block's fields apart by the record's layout;
    # decode() reads one record; the three must agree on every text.
    texts = [t for t in random_texts(seed) if b"\n" not in t and not t.endswith(b"\r")]
    frame = hvlic.frame(texts)
    for text, item, row in zip(texts, hvlic.read(texts), frame.itertuples(index=False)):
        try:
            license = hvlic.decode(text)
        except hvlic.LicenseError as error:
            assert item.license is None and str(item.error) == str(error) == row.error
            assert (item.error.verdict, item.error.position) == (error.verdict, error.position)
            continue
        assert item.error is None and item.license == license and row.error == ""
        assert (
            item.license.as_dict()
            == license.as_dict()
            == {name: getattr(row, name) for name in hvlic.FIELDS}
        )
        assert item.license.record == license.record
