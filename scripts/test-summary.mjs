// Sums the suites' machine-readable reports into the closing line.
// A suite that left no report (it could not even start) counts as one failure.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
let passed = 0;
let failed = 0;

function vitest(file, label) {
  const path = join(dir, file);
  if (!existsSync(path)) {
    console.log(`${label}: no report`);
    failed += 1;
    return;
  }
  const report = JSON.parse(readFileSync(path, "utf8"));
  passed += report.numPassedTests;
  // Files that fail to load count too: their tests never ran.
  const brokenFiles = report.testResults.filter((r) => r.status === "failed" && r.assertionResults.length === 0).length;
  failed += report.numFailedTests + brokenFiles;
  console.log(`${label}: ${report.numPassedTests} passed, ${report.numFailedTests + brokenFiles} failed`);
}

function ctest(file, label) {
  const path = join(dir, file);
  if (!existsSync(path)) {
    console.log(`${label}: no report`);
    failed += 1;
    return;
  }
  const xml = readFileSync(path, "utf8");
  const cases = [...xml.matchAll(/<testcase\b[^>]*\bstatus="(\w+)"/g)].map((m) => m[1]);
  const ok = cases.filter((s) => s === "run").length;
  const bad = cases.filter((s) => s === "fail").length;
  passed += ok;
  failed += bad;
  console.log(`${label}: ${ok} passed, ${bad} failed`);
}

console.log("\n=== summary ===");
vitest("vitest-unit.json", "page unit tests");
ctest("ctest.xml", "host tests");
vitest("vitest-browser.json", "browser tests");
console.log(`${passed} passed, ${failed} failed`);
process.exitCode = failed > 0 ? 1 : 0;
