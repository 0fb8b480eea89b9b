#!/usr/bin/python3
"""The npm package hvlic in headless Chromium (Selenium), from a page served
on 127.0.0.1 under hvlic.html's own Content-Security-Policy: the package's module
inline, allowed by its hash, with 'wasm-unsafe-eval' and nothing else. What
it decodes and writes must equal hvlic's and hvlic-batch's output, and the
only policy violation must be the test's own eval, which shows the policy
was in force.

usage: test_browser.py PACKAGE_JS PAGE HVLIC HVLIC_BATCH

PACKAGE_JS is hvlic.js as installed from the tarball; PAGE is hvlic.html,
whose policy the test page takes.
"""

import base64
import functools
import hashlib
import http.server
import json
import re
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

PACKAGE, PAGE, HVLIC, BATCH = (Path(a).resolve() for a in sys.argv[1:5])
SAMPLE = (Path(__file__).resolve().parents[2] / "examples/license.txt").read_text().strip()
INPUT = (SAMPLE + "\r\nAAAA\n\nAB\xe9D\n").encode("latin-1") + b"\xff\xfe\n" + SAMPLE.encode()

TEST = """
const result = { violations: [] };
document.addEventListener("securitypolicyviolation",
  (event) => result.violations.push(event.violatedDirective));
try { eval("1"); result.eval = "ran"; } catch { result.eval = "refused"; }
await ready;
const bytes = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
const text = (data) => btoa(Array.from(data, (b) => String.fromCharCode(b)).join(""));
const input = bytes(%(input)s);
const license = decode(%(sample)s);
result.fields = [license.sn, String(license.end_time), license.category];
result.forms = [0, 1, 2].map((form) => text(license.formatBytes(form)));
result.jsonl = text(jsonl(input));
result.csv = text(csv(input));
// The input in chunks of 3 bytes through the streams.
const pieces = () => new ReadableStream({ start(controller) {
  for (let at = 0; at < input.length; at += 3) controller.enqueue(input.slice(at, at + 3));
  controller.close();
} });
const drain = async (stream) => new Uint8Array(await new Response(stream).arrayBuffer());
result.jsonlStream = text(await drain(pieces().pipeThrough(jsonlStream())));
const csvPieces = new Blob([input]).stream();
result.csvStream = text(await drain(csvPieces.pipeThrough(csvStream({ header: false }))));
try { decode("AAA="); } catch (error) {
  result.refused = [error instanceof LicenseError, error.verdict, error.position, error.message];
}
result.made = text(decode(make(license)).formatBytes(0));
result.bom = decode(make({ ...license, sn: "\\uFEFFA", package_key: "\\xe9" })).sn === "\\uFEFFA";
result.version = version;
// A module worker that imports the package, sent its first message at once:
// the package has no top-level await, so the worker's handler is there.
const worker = new Worker(URL.createObjectURL(new Blob([%(package)s +
  "\\nself.onmessage = (event) => postMessage(decode(event.data).sn);"],
  { type: "text/javascript" })), { type: "module" });
worker.postMessage(%(sample)s);
result.worker = await new Promise((resolve) => {
  worker.onmessage = (event) => resolve(event.data);
  worker.onerror = (event) => resolve(`error: ${event.message}`);
  setTimeout(() => resolve("lost"), 10000);
});
await new Promise((resume) => setTimeout(resume, 100));
window.hvlicResult = result;
"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def run(program, args, stdin=b""):
    return subprocess.run([program, *args], input=stdin, capture_output=True, check=False).stdout


def main():
    script = PACKAGE.read_text(encoding="utf-8") + TEST % {
        "input": json.dumps(base64.b64encode(INPUT).decode()),
        "sample": json.dumps(SAMPLE),
        "package": json.dumps(PACKAGE.read_text(encoding="utf-8")),
    }
    digest = base64.b64encode(hashlib.sha256(script.encode()).digest()).decode()
    page_policy = re.search(
        r'http-equiv="Content-Security-Policy" content="([^"]*)"', PAGE.read_text(encoding="utf-8")
    ).group(1)
    policy = re.sub(r"script-src 'sha256-[^']*'", f"script-src 'sha256-{digest}'", page_policy)
    assert "'unsafe-eval'" not in policy and "script-src 'sha256-" in policy, policy
    html = (
        f'<!DOCTYPE html><html><head><meta charset="utf-8">'
        f'<meta http-equiv="Content-Security-Policy" content="{policy}">'
        f"<title>hvlic package</title></head><body>"
        f'<script type="module">{script}</script></body></html>'
    )

    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        with tempfile.TemporaryDirectory() as folder:
            page = Path(folder, "package.html")
            page.write_text(html, encoding="utf-8")
            # Served from 127.0.0.1, not file://: a module worker needs an
            # origin of its own.
            handler = functools.partial(QuietHandler, directory=folder)
            server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
            threading.Thread(target=server.serve_forever, daemon=True).start()
            driver.get(f"http://127.0.0.1:{server.server_address[1]}/package.html")
            driver.set_script_timeout(30)
            result = driver.execute_async_script(
                """
                const done = arguments[0];
                const wait = () =>
                    window.hvlicResult ? done(window.hvlicResult) : setTimeout(wait, 20);
                wait();"""
            )
            server.shutdown()
    finally:
        driver.quit()

    decoded = lambda text: base64.b64decode(text)  # noqa: E731
    checks = [
        (result["violations"] == ["script-src"], f"policy violations: {result['violations']}"),
        (result["eval"] == "refused", "eval ran: the policy was not in force"),
        (result["fields"] == ["HV-2026-000417", "1798761600", 3], f"fields: {result['fields']}"),
        (
            all(
                decoded(result["forms"][form]) == run(HVLIC, [SAMPLE, str(form)])
                for form in range(3)
            ),
            "the forms differ from hvlic's",
        ),
        (decoded(result["jsonl"]) == run(BATCH, [], INPUT), "jsonl differs from hvlic-batch's"),
        (
            decoded(result["csv"]) == run(BATCH, ["--format=csv"], INPUT),
            "csv differs from hvlic-batch's",
        ),
        (
            decoded(result["jsonlStream"]) == run(BATCH, [], INPUT),
            "jsonlStream differs from hvlic-batch's",
        ),
        (
            decoded(result["csvStream"]) == run(BATCH, ["--format=csv", "--no-header"], INPUT),
            "csvStream differs from hvlic-batch's",
        ),
        (
            result["refused"]
            == [True, "OUTSIDE_ALPHABET", 3, "character outside the alphabet at column 4"],
            f"refusal: {result['refused']}",
        ),
        (
            decoded(result["made"]) == run(HVLIC, [SAMPLE, "0"]),
            "make did not give the sample's fields back",
        ),
        (result["bom"] is True, "a byte-order mark at the start of sn was lost"),
        (result["worker"] == "HV-2026-000417", f"the worker's first message: {result['worker']}"),
        (
            result["version"]
            == json.loads((PACKAGE.parent / "package.json").read_text())["version"],
            f"version {result['version']}",
        ),
    ]
    failures = [what for ok, what in checks if not ok]
    for what in failures:
        print(f"FAIL: {what}", file=sys.stderr)
    if failures:
        return 1
    print(f"hvlic package: {len(checks)} checks passed in Chromium under the page's policy")
    return 0


if __name__ == "__main__":
    sys.exit(main())
