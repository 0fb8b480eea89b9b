// Drives hvlic.html in Firefox ESR (Debian's firefox-esr) over WebDriver
// BiDi with puppeteer-core: runs the harness on the cases and on a narrow
// page, the request probe and a walk with the Tab key, and writes what the
// page showed as JSON for test_page.py to compare.
//
//   node firefox.mjs PAGE HARNESS CASES_JSON PROBE_BASE RESULT_JSON

import { readFileSync, writeFileSync } from "node:fs";
import puppeteer from "puppeteer-core";

const [page, harnessFile, casesFile, probeBase, resultFile] = process.argv.slice(2);
const harness = readFileSync(harnessFile, "utf8");
const { cases, narrow, screen, widths, problems, runOwns, sample } =
  JSON.parse(readFileSync(casesFile, "utf8"));

const browser = await puppeteer.launch({
  browser: "firefox",
  executablePath: process.env.FIREFOX ?? "/usr/bin/firefox-esr",
  protocol: "webDriverBiDi",
  headless: true,
  // The driver relaxes file:// origins for itself; the page must work without that.
  extraPrefsFirefox: { "security.fileuri.strict_origin_policy": true },
});
try {
  const tab = await browser.newPage();
  const errors = [];
  tab.on("pageerror", (error) => errors.push(String(error)));
  await tab.goto(`file://${page}`);
  const call = (expression) => tab.evaluate(`${harness}\n${expression}`);
  const results = await call(`hvlicHarness(${JSON.stringify(cases)})`);
  await tab.setViewport({ width: 640, height: 900 });
  const narrowed = await call(`hvlicNarrow(${JSON.stringify(narrow)})`);
  await call(`feed(${JSON.stringify(screen)})`);
  const layouts = [];
  const unbroken = [];
  for (const width of widths) {
    await tab.setViewport({ width, height: 900 });
    layouts.push(await call("hvlicLayout()"));
    unbroken.push(await call("hvlicUnbroken()"));
  }
  await tab.setViewport(null);
  const problemsSeen = await call(`hvlicProblems(${JSON.stringify(problems)})`);
  const runOwnsSeen = await call(`hvlicRunOwnsPage(...${JSON.stringify(runOwns)})`);
  const copyBefore = await call(`hvlicCopyReady(${JSON.stringify(sample)})`);
  await tab.keyboard.press("Enter");
  const copies = await call("hvlicCopyDone()");

  await tab.goto(`file://${page}`);
  await call("settled()");
  // With the sample in: copy and download are disabled while there is
  // nothing to copy.
  await call('document.getElementById("sample").click(), settled()');
  const focused = [];
  for (let i = 0; i < 40; i++) {
    await tab.keyboard.press("Tab");
    focused.push(await tab.evaluate("document.activeElement.id"));
  }
  await tab.click("#sample");
  await call("settled()");
  const errorsBeforeProbe = [...errors];
  const tried = await call(`hvlicProbe(${JSON.stringify(probeBase)})`);
  // Outside the page the server can be heard (the test expects this one).
  await tab.goto(`${probeBase}/control`);
  writeFileSync(resultFile, JSON.stringify({ results, narrow: narrowed, layouts, problems: problemsSeen,
                                             runOwns: runOwnsSeen, copyBefore, copies, unbroken,
                                             focused, tried,
                                             errors: errorsBeforeProbe }));
} finally {
  await browser.close();
}
