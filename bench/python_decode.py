#!/usr/bin/python3
"""hvlic.decode beside the decoder a Python user writes by hand.

usage: bench/python_decode.py [BUILD-DIR]     (default build/default)

Makes COUNT (100000) license-like texts with bench/make_licenses.py, then
times, REPS (9) times in turn, [hvlic.decode(t) for t in texts] and the same
list built by base64.b64decode + struct.unpack_from + a dict, the cyclic
collector off during each timing; prints the CPU times (time.process_time),
their medians and the ratio. Fails when the two disagree on a sample.
The package is the source tree's, the library the build's libhvlic.so.1.
"""
import sys

from python_bench import by_hand, cpu_time, load, make_licenses, report, setting

import hvlic

COUNT = setting("COUNT", 100_000)
REPS = setting("REPS", 9)


def each(decoder, texts):
    return [decoder(t) for t in texts]


def main():
    texts = make_licenses(COUNT).decode("ascii").split()
    for text in texts[:: max(1, COUNT // 1000)]:
        if hvlic.decode(text).as_dict() != by_hand(text):
            sys.exit(f"python_decode.py: the decoders disagree on {text}")
    times = {"hvlic.decode": [], "by hand": []}
    for _ in range(REPS):
        times["hvlic.decode"].append(cpu_time(each, hvlic.decode, texts))
        times["by hand"].append(cpu_time(each, by_hand, texts))
    median = report(times)
    ratios = [a / b for a, b in zip(times["hvlic.decode"], times["by hand"])]
    print(
        f"{COUNT} texts; hvlic.decode / by hand: "
        f"{median['hvlic.decode'] / median['by hand']:.2f}"
        f" (per round: {', '.join(f'{r:.2f}' for r in ratios)})"
    )
    load()


if __name__ == "__main__":
    main()
