"""The hvlic Python package against the built library and tools: the edge
texts compared with hvlic's and hvlic-batch's outputs, every kind of text
argument, exact numbers, raw text fields, make's ranges, the License value
and finding the library."""

import json
import os
import pickle
import shutil
import subprocess
import sys
import threading
from pathlib import Path

import pytest

import hvlic
from conftest import EXAMPLE, TEXT_CASES, batch, hvlic_output

FORMS = (hvlic.Form.PLAIN, hvlic.Form.XML, hvlic.Form.JSON)


def as_kinds(data):
    """The same text as every kind decode() takes: bytes, bytearray,
    memoryview, and a str when it is ASCII."""
    kinds = [data, bytearray(data), memoryview(data)]
    if data.isascii():
        kinds.append(data.decode("ascii"))
    return kinds


@pytest.mark.parametrize("name", TEXT_CASES)
def test_edge_texts_agree_with_the_tools(name, batch_json):
    data, verdict, position = TEXT_CASES[name]
    batch = json.loads(batch_json[name])
    for text in as_kinds(data):
        if verdict == 0:
            license = hvlic.decode(text)
            assert license.as_dict() == batch
            assert len(license.record) == 165
            for form in FORMS:
                assert license.format(form).encode("utf-8", "surrogateescape") == hvlic_output(
                    data, form
                )
        else:
            with pytest.raises(hvlic.LicenseError) as refused:
                hvlic.decode(text)
            error = refused.value
            assert isinstance(error, ValueError)
            assert error.verdict == verdict and isinstance(error.verdict, hvlic.Verdict)
            assert str(error) == batch["error"]
            if verdict == hvlic.Verdict.OUTSIDE_ALPHABET:
                assert error.position == position
                assert batch["error"].endswith(f"column {position + 1}")
            else:
                assert error.position is None
            again = pickle.loads(pickle.dumps(error))
            assert (again.verdict, again.position, str(again)) == (
                error.verdict,
                error.position,
                str(error),
            )


@pytest.mark.parametrize(
    "text, verdict, position",
    [
        ("AA\u00e9", hvlic.Verdict.OUTSIDE_ALPHABET, 2),  # 4 bytes in UTF-8
        ("AAA\u00e9", hvlic.Verdict.NOT_GROUPS, None),  # 5 bytes
        ("\u00e9AAA", hvlic.Verdict.NOT_GROUPS, None),
        ("AAA\udc80", hvlic.Verdict.OUTSIDE_ALPHABET, 3),  # surrogateescape's byte 0x80
        ("A\ud800", hvlic.Verdict.OUTSIDE_ALPHABET, 1),  # a lone surrogate, 3 bytes
        ("A!AA\U0001F600AAAA", hvlic.Verdict.OUTSIDE_ALPHABET, 1),  # an earlier ASCII refusal wins
        ("AAAA\U0001F600", hvlic.Verdict.OUTSIDE_ALPHABET, 4),
        ("\u00e9" * 110, hvlic.Verdict.OUTSIDE_ALPHABET, 0),  # 220 bytes
        ("A" * 219 + "\u20ac", hvlic.Verdict.TOO_LONG, None),
        ("\u00a0" + "A" * 220, hvlic.Verdict.TOO_LONG, None),
    ],
)
def test_str_is_judged_as_its_utf8_bytes(text, verdict, position):
    # as hvlic-batch judges the line of a UTF-8 file: the same verdict and
    # words; the position, an index in the str, is that of the byte too.
    with pytest.raises(hvlic.LicenseError) as refused:
        hvlic.decode(text)
    try:
        data = text.encode("utf-8", "surrogateescape")
    except UnicodeEncodeError:
        data = text.encode("utf-8", "surrogatepass")
    with pytest.raises(hvlic.LicenseError) as as_bytes:
        hvlic.decode(data)
    error = refused.value
    assert (error.verdict, error.position) == (verdict, position)
    assert (error.verdict, error.position, str(error)) == (
        as_bytes.value.verdict,
        as_bytes.value.position,
        str(as_bytes.value),
    )
    assert str(error) == json.loads(batch(data + b"\n"))["error"]


class Text(str):
    pass


def test_str_and_bytes_subclasses_decode():
    assert hvlic.decode(Text(EXAMPLE.decode())) == hvlic.decode(EXAMPLE)
    assert hvlic.decode(memoryview(b"x" + EXAMPLE)[1:]) == hvlic.decode(EXAMPLE)


@pytest.mark.parametrize("value", [None, 5, 1.5, ["AAAA"], object()])
def test_anything_but_a_text_is_a_type_error(value):
    with pytest.raises(TypeError):
        hvlic.decode(value)


def test_the_example():
    license = hvlic.decode(EXAMPLE.decode())
    assert license.as_dict() == {
        "category": 3,
        "type": 1,
        "sn": "HV-2026-000417",
        "resource_unit": 64,
        "available_unit": 48,
        "start_time": 1767225600,
        "end_time": 1798761600,
        "package_key": "PKG-ENTERPRISE-7F3A-91C2",
    }
    assert list(license.as_dict()) == list(hvlic.FIELDS)
    assert (license.category, license.end_time) == (3, 1798761600)
    assert hvlic.__version__ == "1.2.0"


EXTREMES = dict(
    category=255,
    type=0,
    sn="",
    resource_unit=-(2**31),
    available_unit=2**31 - 1,
    start_time=2**53 + 1,
    end_time=2**64 - 1,
    package_key="",
)


def test_numbers_are_exact():
    license = hvlic.decode(hvlic.make(**EXTREMES))
    assert license.as_dict() == EXTREMES
    assert license.format().encode() == hvlic_output(hvlic.make(**EXTREMES).encode(), 0)
    assert (
        license.format() == "255 0  -2147483648 2147483647 9007199254740993 18446744073709551615 \n"
    )


def test_text_fields_keep_their_bytes():
    sn = b'\xff\x80 "<&\\\x01' + bytes(range(0xE0, 0xF8))
    key = bytes(range(0x80, 0x80 + 43))
    opaque = bytes(range(64))
    text = hvlic.make(**dict(EXTREMES, sn=sn, package_key=key), opaque_block=opaque)
    license = hvlic.decode(text)
    assert license.sn.encode("utf-8", "surrogateescape") == sn
    assert license.package_key.encode("utf-8", "surrogateescape") == key
    assert license.opaque_block == opaque and license.record[:64] == opaque
    for form in FORMS:
        assert license.format(form).encode("utf-8", "surrogateescape") == hvlic_output(
            text.encode(), form
        )
    again = hvlic.make(**license.as_dict(), opaque_block=license.opaque_block)
    assert again == text and hvlic.decode(again) == license


def test_a_short_text_field_keeps_utf8():
    license = hvlic.decode(hvlic.make(**dict(EXTREMES, sn="\u00e9t\u00e9", package_key="\u2603")))
    assert (license.sn, license.package_key) == ("\u00e9t\u00e9", "\u2603")


@pytest.mark.parametrize(
    "field, value",
    [
        ("category", -1),
        ("category", 256),
        ("type", 256),
        ("resource_unit", 2**31),
        ("resource_unit", -(2**31) - 1),
        ("available_unit", 2**31),
        ("start_time", -1),
        ("start_time", 2**64),
        ("end_time", 2**64),
        ("sn", "x" * 33),
        ("sn", "\u00e9" * 17),
        ("sn", b"A\0B"),
        ("sn", "\ud800"),
        ("package_key", b"k" * 44),
        ("opaque_block", bytes(63)),
        ("opaque_block", bytes(65)),
    ],
)
def test_make_refuses_values_outside_their_fields(field, value):
    with pytest.raises(ValueError, match=f"^{field}: "):
        hvlic.make(**dict(EXTREMES, **{field: value}))


@pytest.mark.parametrize(
    "field, value",
    [("category", 1.0), ("start_time", "1"), ("sn", None), ("opaque_block", "x" * 64)],
)
def test_make_refuses_values_of_the_wrong_kind(field, value):
    with pytest.raises(TypeError, match=f"^{field}: "):
        hvlic.make(**dict(EXTREMES, **{field: value}))


def test_make_takes_full_width_text_fields():
    fields = dict(EXTREMES, sn="s" * 32, package_key=bytearray(b"k" * 43))
    license = hvlic.decode(hvlic.make(**fields))
    assert (license.sn, license.package_key) == ("s" * 32, "k" * 43)


def test_license_is_an_immutable_value():
    license = hvlic.decode(EXAMPLE)
    with pytest.raises(AttributeError):
        license.sn = "other"
    with pytest.raises(AttributeError):
        del license.category
    with pytest.raises(TypeError):
        hvlic.License()
    same, other = hvlic.decode(EXAMPLE.decode()), hvlic.decode(b"AAAA")
    assert license == same and hash(license) == hash(same) and license != other
    assert pickle.loads(pickle.dumps(license)) == license
    assert "sn='HV-2026-000417'" in repr(license)


@pytest.mark.parametrize("form", [3, -1, 2**31, 2**32 + 2, -(2**63)])
def test_other_form_numbers_give_nothing(form):
    assert hvlic.decode(EXAMPLE).format(form) == ""


def test_threads_agree():
    texts = [hvlic.make(**dict(EXTREMES, category=i % 256, end_time=i)) for i in range(2000)]
    expected = [hvlic.decode(t).format(2) for t in texts]
    results = [None] * 4

    def work(k):
        results[k] = [hvlic.decode(t).format(2) for t in texts]

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == [expected] * 4


def import_in(env_changes, path_entry):
    """Imports hvlic in a fresh /usr/bin/python3 with path_entry first on
    sys.path; returns (exit status, output)."""
    env = {k: v for k, v in os.environ.items() if k not in ("HVLIC_LIBRARY", "PYTHONPATH")}
    env.update(env_changes)
    script = (
        "import sys; sys.path.insert(0, sys.argv[1]); import hvlic; "
        "print(hvlic._lib._name, hvlic.decode(sys.argv[2]).sn)"
    )
    done = subprocess.run(
        [sys.executable, "-c", script, str(path_entry), EXAMPLE],
        capture_output=True,
        text=True,
        env=env,
        check=False,
    )
    return done.returncode, done.stdout + done.stderr


def test_a_missing_library_is_an_import_error_naming_it(tmp_path):
    missing = tmp_path / "nowhere" / "libhvlic.so.1"
    status, output = import_in({"HVLIC_LIBRARY": str(missing)}, Path(hvlic.__file__).parent.parent)
    assert status != 0
    assert "ImportError" in output and str(missing) in output


def test_the_library_is_found_under_the_package_prefix(tmp_path):
    # The layout cmake --install makes: PREFIX/lib/python3/dist-packages/hvlic
    # beside PREFIX/lib/libhvlic.so.1.
    site = tmp_path / "lib/python3/dist-packages"
    shutil.copytree(
        Path(hvlic.__file__).parent, site / "hvlic", ignore=shutil.ignore_patterns("__pycache__")
    )
    shutil.copy(os.environ["HVLIC_LIBRARY"], tmp_path / "lib/libhvlic.so.1")
    status, output = import_in({}, site)
    assert status == 0, output
    assert output == f"{tmp_path / 'lib/libhvlic.so.1'} HV-2026-000417\n"
