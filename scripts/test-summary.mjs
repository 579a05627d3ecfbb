// Sums the suites' machine-readable reports into the closing line.
// A suite that left no report (it could not even start) counts as one failure.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
let passed = 0;
let failed = 0;
// What failed, by name, so the tail of a log (all a CI page may show) says which case to look at.
const failures = [];

function firstLine(text) {
  return (text ?? "")
    .replace(/\x1b\[[0-9;]*m/g, "")
    .split("\n")[0]
    .slice(0, 200);
}

function count(label, ok, bad) {
  passed += ok;
  failed += bad;
  console.log(`${label}: ${ok} passed, ${bad} failed`);
}

function report(file, label) {
  const path = join(dir, file);
  if (existsSync(path)) return readFileSync(path, "utf8");
  console.log(`${label}: no report`);
  failed += 1;
  return null;
}

function vitest(file, label) {
  const text = report(file, label);
  if (text === null) return;
  const result = JSON.parse(text);
  // Files that fail to load count too: their tests never ran.
  const brokenFiles = result.testResults.filter((r) => r.status === "failed" && r.assertionResults.length === 0);
  for (const file of result.testResults) {
    const where = file.name.replace(`${process.cwd()}/`, "");
    if (brokenFiles.includes(file)) failures.push(`${label}: ${where}: ${firstLine(file.message)}`);
    for (const test of file.assertionResults.filter((t) => t.status === "failed")) {
      failures.push(`${label}: ${where} > ${test.fullName}: ${firstLine(test.failureMessages?.[0])}`);
    }
  }
  count(label, result.numPassedTests, result.numFailedTests + brokenFiles.length);
}

function ctest(file, label) {
  const text = report(file, label);
  if (text === null) return;
  const cases = [...text.matchAll(/<testcase\b[^>]*?\bname="([^"]*)"[^>]*\bstatus="(\w+)"/g)];
  for (const [, name] of cases.filter((m) => m[2] === "fail")) failures.push(`${label}: ${name}`);
  count(label, cases.filter((m) => m[2] === "run").length, cases.filter((m) => m[2] === "fail").length);
}

function check(name) {
  const text = report(`check-${name}.json`, name);
  if (text === null) return;
  const result = JSON.parse(text);
  if (result.failed > 0) failures.push(name);
  count(name, result.passed, result.failed);
}

console.log("\n=== summary ===");
for (const name of ["eslint", "prettier", "clang-format"]) check(name);
vitest("vitest-unit.json", "page unit tests");
const zoneReports = existsSync(dir)
  ? readdirSync(dir)
      .filter((f) => f.startsWith("vitest-tz-"))
      .sort()
  : [];
if (zoneReports.length === 0) count("time tests: no report", 0, 1);
for (const file of zoneReports) vitest(file, `time tests (${file.slice("vitest-tz-".length, -".json".length)})`);
ctest("ctest.xml", "host tests");
ctest("ctest-sanitize.xml", "host tests under ASan + UBSan");
vitest("vitest-browser.json", "browser tests");
if (failures.length > 0) {
  console.log("\nfailed:");
  for (const line of failures) console.log(`  ${line}`);
}
console.log(`${passed} passed, ${failed} failed`);
process.exitCode = failed > 0 ? 1 : 0;
