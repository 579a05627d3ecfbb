#!/usr/bin/env node
// Fuzz run: mutated real service items (type swaps, nulls, huge, negative and
// tiny numbers, NaN texts, deep nesting, long texts, "__proto__" keys,
// duplicated and reordered lists) through the page's pure functions: the
// P2PQuake and tsunami normalisers, the merge, the settings reader, the USGS
// parser and the alert rules, with the record invariants and the shown texts
// checked after every step (tests/support/pageFuzz.ts). Prints counts;
// asserts nothing.
//
//   node bench/page-fuzz.mjs [items, default 1000000] [seed, default 1]
//
// The TypeScript runs through Vite's module runner, as the unit tests do.

import { loadavg } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { runnerImport } from "vite";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const wantedItems = Number(process.argv[2] ?? 1_000_000);
const firstSeed = Number(process.argv[3] ?? 1);
const CASES_PER_SEED = 2_000;
const EXAMPLES_SHOWN = 3;

const { module: fuzz } = await runnerImport(join(repoRoot, "tests/support/pageFuzz.ts"), {
  configFile: false,
  root: repoRoot,
  logLevel: "warn",
});

// The page's own diagnostics (an epicentre it cannot place, say) would bury the counts.
const print = console.log.bind(console);
for (const level of ["debug", "info", "log", "warn", "error"]) console[level] = () => {};

const tally = { items: 0, records: 0, listRecords: 0, tsunamiBulletins: 0, worldRecords: 0, candidates: 0 };
const counts = Object.fromEntries(fuzz.FUZZ_STEPS.map((step) => [step, { exception: 0, violation: 0 }]));
/** Problems by kind (numbers and quoted values folded), with a first example. */
const kinds = new Map();
const kindOf = (text) =>
  text
    .split("\n")[0]
    .replace(/"(?:[^"\\]|\\.)*"/g, '"…"')
    .replace(/got .*$/, "got …")
    .replace(/^candidate \S+:/, "candidate …:")
    .replace(/-?\d+(\.\d+)?(e[+-]?\d+)?/g, "N")
    .slice(0, 160);

const started = performance.now();
let cases = 0;
let seed = firstSeed;
let nextReport = 100_000;
while (tally.items < wantedItems) {
  for (const fuzzCase of fuzz.sampleFuzzCases(seed, CASES_PER_SEED)) {
    cases += 1;
    for (const problem of fuzz.runFuzzCase(fuzzCase, tally)) {
      counts[problem.step][problem.kind] += 1;
      const key = `${problem.step} ${problem.kind}: ${kindOf(problem.text)}`;
      const known = kinds.get(key);
      if (known) known.count += 1;
      else kinds.set(key, { count: 1, example: problem.text.slice(0, 400), seed });
    }
    if (tally.items >= wantedItems) break;
  }
  seed += 1;
  if (tally.items >= nextReport) {
    const seconds = (performance.now() - started) / 1000;
    print(`  ${tally.items.toLocaleString("en")} items, ${cases.toLocaleString("en")} cases, ${seconds.toFixed(0)} s`);
    nextReport += 100_000;
  }
}

const seconds = (performance.now() - started) / 1000;
const number = (n) => n.toLocaleString("en");
print(`\npage fuzz: seeds ${firstSeed}…${seed - 1} (${CASES_PER_SEED} cases each)`);
print(`  items through the normalisers  ${number(tally.items)}`);
print(`  cases                          ${number(cases)}`);
print(`  earthquake records             ${number(tally.records)}`);
print(`  tsunami bulletins              ${number(tally.tsunamiBulletins)}`);
print(`  records in final lists         ${number(tally.listRecords)}`);
print(`  overseas records               ${number(tally.worldRecords)}`);
print(`  alert candidates               ${number(tally.candidates)}`);
print(
  `  time                           ${seconds.toFixed(1)} s (${number(Math.round(tally.items / seconds))} items/s)`,
);
print(`  heap used at the end           ${(process.memoryUsage().heapUsed / 2 ** 20).toFixed(0)} MiB`);
print(
  `  load average                   ${loadavg()
    .map((load) => load.toFixed(2))
    .join(" ")}`,
);
print("\n  step          exceptions  violations");
for (const [step, { exception, violation }] of Object.entries(counts)) {
  print(`  ${step.padEnd(12)}  ${number(exception).padStart(10)}  ${number(violation).padStart(10)}`);
}
const sorted = [...kinds].sort((a, b) => b[1].count - a[1].count);
if (sorted.length > 0) print(`\n  ${sorted.length} kinds of problem:`);
for (const [key, { count, example, seed: exampleSeed }] of sorted) {
  print(`  ${number(count).padStart(9)}  ${key}`);
  if (sorted.indexOf(sorted.find(([k]) => k === key)) < EXAMPLES_SHOWN) {
    print(`             e.g. (seed ${exampleSeed}) ${example.replace(/\n/g, " | ").slice(0, 300)}`);
  }
}
