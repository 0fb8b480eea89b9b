#!/usr/bin/python3
"""The web page with a large paste: the time from putting COUNT license texts
into hvlic.html's text box (one input event, as a paste gives) to the page
being ready with the whole JSON Lines output (its first 4 MiB shown), the
first rows of the table, the counts of the filter and hvlic's output for
line 1, in headless Chromium (Debian's chromium, chromium-driver and
python3-selenium). The paste is the event that a
browser fires, with the text on its clipboard; the page's own clock measures,
so the driver's round trips are left out. Figures are printed, never compared.

With FILES set, then: files of 100,000 texts repeated FILES times (a comma-
separated list of repeats: 10 makes 1,000,000 lines, 221 MB; 90 makes
9,000,000, 2 GB) through the file input, from the change event to the page
being ready (the page's clock); the renderer's peak resident set (sampled
every 100 ms from /proc, the page's process, its worker included); and in
the same run, the npm package's jsonlStream over the same file in Node.js
(bench/js_stream.mjs to /dev/null, process start included).

usage: bench/web.py [PAGE [PACKAGE_JS]]

PAGE defaults to build/web/hvlic.html (cmake --workflow --preset web),
PACKAGE_JS to build/web/js/hvlic/hvlic.js. Environment: COUNT (100000),
REPS (5), SHAPE (typical, or random: see bench/make_licenses.py), FILES.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

root = Path(__file__).resolve().parent.parent
page = Path(sys.argv[1] if len(sys.argv) > 1 else root / "build/web/hvlic.html").resolve()
package = Path(sys.argv[2] if len(sys.argv) > 2 else root / "build/web/js/hvlic/hvlic.js").resolve()
files = [int(n) for n in os.environ.get("FILES", "").split(",") if n]
count = int(os.environ.get("COUNT", "100000"))
reps = int(os.environ.get("REPS", "5"))
shape = os.environ.get("SHAPE", "typical")

options = [] if shape == "random" else ["--typical"]
text = subprocess.run(
    [sys.executable, str(root / "bench/make_licenses.py"), *options, str(count)],
    capture_output=True,
    text=True,
    check=True,
).stdout

PASTE = """
const [text, done] = arguments;
const input = document.getElementById("input");
const jsonl = document.getElementById("jsonl");
const ready = () => document.body.dataset.state === "ready";
const settle = (then) => { if (ready()) then(); else setTimeout(() => settle(then), 5); };
document.getElementById("clear").click();
settle(() => setTimeout(() => {
  // The paste event that a browser fires, with the text on its clipboard.
  const clipboard = new DataTransfer();
  clipboard.setData("text/plain", text);
  const began = performance.now();
  input.dispatchEvent(new ClipboardEvent("paste", { clipboardData: clipboard, bubbles: true,
                                                    cancelable: true }));
  const observer = new MutationObserver(() => {
    if (!ready()) return;
    const took = performance.now() - began;
    observer.disconnect();
    done([took, document.getElementById("status").textContent, jsonl.textContent.length]);
  });
  observer.observe(document.body, { attributes: true, attributeFilter: ["data-state"] });
}, 100));
"""

# Waits for the file input's change, then for the page to be ready.
OPEN = """
window.opened = new Promise((done) => {
  const ready = () => document.body.dataset.state === "ready";
  document.getElementById("file").addEventListener("change", () => {
    const began = performance.now();
    const observer = new MutationObserver(() => {
      if (!ready()) return;
      observer.disconnect();
      done([performance.now() - began, document.getElementById("status").textContent]);
    });
    observer.observe(document.body, { attributes: true, attributeFilter: ["data-state"] });
  }, { once: true });
});
"""


def renderers():
    """The resident set of each Chromium renderer, in bytes, by process id."""
    found = {}
    for proc in Path("/proc").iterdir():
        try:
            if proc.name.isdigit() and b"--type=renderer" in (proc / "cmdline").read_bytes():
                for line in (proc / "status").read_text().splitlines():
                    if line.startswith("VmRSS:"):
                        found[proc.name] = int(line.split()[1]) * 1024
        except OSError:
            pass
    return found


def run_file(driver, block, repeats):
    with tempfile.TemporaryDirectory() as tmp:
        path = Path(tmp, "licenses.txt")
        with path.open("wb") as out:
            for _ in range(repeats):
                out.write(block)
        driver.get(page.as_uri())
        time.sleep(1)
        peak, sampling = [0], [True]

        def sample():
            while sampling[0]:
                peak[0] = max([peak[0], *renderers().values()])
                time.sleep(0.1)

        watcher = threading.Thread(target=sample)
        watcher.start()
        driver.execute_script(OPEN)
        driver.find_element("id", "file").send_keys(str(path))
        took, status = driver.execute_script("return opened")
        sampling[0] = False
        watcher.join()
        began = time.monotonic()
        subprocess.run(
            ["node", str(root / "bench/js_stream.mjs"), str(package), str(path)],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            check=True,
        )
        node = time.monotonic() - began
        return path.stat().st_size, took, peak[0], node, status


chrome = webdriver.ChromeOptions()
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
    chrome.add_argument(argument)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=chrome)
driver.set_script_timeout(3600)
try:
    driver.get(page.as_uri())
    times = []
    for _ in range(reps):
        took, status, size = driver.execute_async_script(PASTE, text)
        assert status.startswith(f"{count:,} lines"), status
        times.append(took)
    version = driver.capabilities.get("browserVersion", "?")
    file_runs = [run_file(driver, text.encode(), repeats) for repeats in files]
finally:
    driver.quit()

print(
    f"hvlic.html ({page.stat().st_size} bytes), Chromium {version} headless, "
    f"{count} {shape} license texts ({len(text)} bytes), JSON Lines shown {size} characters"
)
print(
    f"paste to full JSON Lines: median {statistics.median(times):.0f} ms, "
    f"min {min(times):.0f} ms, max {max(times):.0f} ms ({reps} runs)"
)
for size, took, peak, node, status in file_runs:
    print(
        f"file of {size} bytes: open to ready {took / 1000:.1f} s, renderer peak "
        f"{peak / 2**20:.0f} MiB; jsonlStream in Node.js {node:.1f} s "
        f"(page / Node {took / 1000 / node:.2f}); {status}"
    )
