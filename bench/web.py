#!/usr/bin/python3
"""The web page with a large paste: the time from putting COUNT license texts
into hvlic.html's text box (one input event, as a paste gives) to the page
being ready with the whole JSON Lines output, the first rows of the table
and hvlic's output for line 1, in headless Chromium (Debian's chromium,
chromium-driver and python3-selenium). The paste is the event that a
browser fires, with the text on its clipboard; the page's own clock measures,
so the driver's round trips are left out. Figures are printed, never compared.

usage: bench/web.py [PAGE]

PAGE defaults to build/web/hvlic.html (cmake --workflow --preset web).
Environment: COUNT (100000), REPS (5), SHAPE (typical, or random: see
bench/make_licenses.py).
"""
import os
import statistics
import subprocess
import sys
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

root = Path(__file__).resolve().parent.parent
page = Path(sys.argv[1] if len(sys.argv) > 1 else root / "build/web/hvlic.html").resolve()
count = int(os.environ.get("COUNT", "100000"))
reps = int(os.environ.get("REPS", "5"))
shape = os.environ.get("SHAPE", "typical")

options = [] if shape == "random" else ["--typical"]
text = subprocess.run([sys.executable, str(root / "bench/make_licenses.py"), *options, str(count)],
                      capture_output=True, text=True, check=True).stdout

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
    done([took, jsonl.textContent.split("\\n").length - 1, jsonl.textContent.length]);
  });
  observer.observe(document.body, { attributes: true, attributeFilter: ["data-state"] });
}, 100));
"""

chrome = webdriver.ChromeOptions()
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
    chrome.add_argument(argument)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=chrome)
driver.set_script_timeout(120)
try:
    driver.get(page.as_uri())
    times = []
    for _ in range(reps):
        took, lines, size = driver.execute_async_script(PASTE, text)
        assert lines == count, f"{lines} JSON lines for {count} texts"
        times.append(took)
    version = driver.capabilities.get("browserVersion", "?")
finally:
    driver.quit()

print(f"hvlic.html ({page.stat().st_size} bytes), Chromium {version} headless, "
      f"{count} {shape} license texts ({len(text)} bytes), JSON Lines {size} bytes")
print(f"paste to full JSON Lines: median {statistics.median(times):.0f} ms, "
      f"min {min(times):.0f} ms, max {max(times):.0f} ms ({reps} runs)")
