"""The Prometheus text format as the tests read it: sample lines parsed into
(name, labels, value), label values unescaped; and the label set that a
license's fields should give, written independently of hvlic-metrics."""

import re

SAMPLE = re.compile(r"^([a-zA-Z_:][a-zA-Z0-9_:]*)(?:\{(.*)\})? (\S+)$")
LABEL = re.compile(r'([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\]|\\.)*)",?')
UNESCAPE = {"\\\\": "\\", '\\"': '"', "\\n": "\n"}


def samples(text):
    """Every sample of the text (bytes, UTF-8): a list of (name, labels, value)."""
    found = []
    for line in text.decode("utf-8").split("\n"):
        if not line or line.startswith("#"):
            continue
        match = SAMPLE.match(line)
        assert match, f"not a sample line: {line!r}"
        labels = {}
        for name, value in LABEL.findall(match.group(2) or ""):
            labels[name] = re.sub(r"\\.", lambda m: UNESCAPE[m.group(0)], value)
        found.append((match.group(1), labels, match.group(3)))
    return found


def shown(name, value):
    """The labels of a text field's bytes: UTF-8 as is, else U+FFFD for each
    byte outside UTF-8 and the hexadecimal bytes beside it."""
    try:
        return {name: value.decode("utf-8")}
    except UnicodeDecodeError:
        return {
            name: value.decode("utf-8", errors="replace"),
            f"{name}_hex": value.hex(),
        }
