#!/usr/bin/python3
"""Screenshots of hvlic.html with the sample license, in the light and the
dark colour scheme, for the README: docs/web-light.png and docs/web-dark.png.

usage: web/screenshots.py [PAGE]   (default build/web/hvlic.html)

Needs Debian's chromium, chromium-driver and python3-selenium.
"""
import sys
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

root = Path(__file__).resolve().parent.parent
page = Path(sys.argv[1] if len(sys.argv) > 1 else root / "build/web/hvlic.html").resolve()

options = webdriver.ChromeOptions()
for argument in (
    "--headless=new",
    "--no-sandbox",
    "--disable-gpu",
    "--hide-scrollbars",
    "--window-size=1200,1000",
    "--force-device-scale-factor=1",
):
    options.add_argument(argument)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    for scheme in ("light", "dark"):
        driver.execute_cdp_cmd(
            "Emulation.setEmulatedMedia",
            {"features": [{"name": "prefers-color-scheme", "value": scheme}]},
        )
        driver.get(page.as_uri())
        driver.find_element("id", "sample").click()
        driver.execute_script("document.activeElement.blur()")
        out = root / f"docs/web-{scheme}.png"
        driver.save_screenshot(str(out))
        print(out)
finally:
    driver.quit()
