#!/usr/bin/env node
// Makes the character-voice clips (assets/sounds/character/<id>.mp3) from the
// reading table readings.tsv with Open JTalk and the tohoku-f01 voice kept in
// htsvoice/. Not part of the build or the tests: the MP3s are committed. Run it
// through `make voice-clips`, which installs Open JTalk, SoX and LAME first.
//
//   node scripts/voice/make-clips.mjs             check every reading, then make every clip
//   node scripts/voice/make-clips.mjs --readings  write Open JTalk's readings into the table
//
// The table's `reading` column is what Open JTalk says for `text` (taken from
// its trace), checked by ear and eye. A clip is made only when every row still
// reads as checked, so a different dictionary cannot slip a misread place name
// into the clips. Where the dictionary misreads a label, `text` spells the
// place in katakana. After changing a text, run --readings and review the diff.

import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { availableParallelism, tmpdir } from "node:os";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const repoRoot = resolve(here, "../..");
const TABLE = join(here, "readings.tsv");
const VOICE = join(here, "htsvoice/tohoku-f01-neutral.htsvoice");
const DICTIONARY = "/var/lib/mecab/dic/open-jtalk/naist-jdic";
const OUT_DIR = join(repoRoot, "assets/sounds/character");
const COLUMNS = ["id", "label", "text", "reading"];

// Open JTalk writes 48 kHz with silence around the speech. Speech needs no more
// than 24 kHz mono at 48 kbit/s: about 6 kB per second.
const SAMPLE_RATE = "24000";
const BITRATE_KBPS = "48";
// Silence below -60 dBFS counts as silence; keep 50 ms of it at each end so a
// soft first consonant is not clipped. Peaks at -1 dBFS: all clips equally loud.
const SOX_EFFECTS = ["silence", "1", "0.01", "0.1%", "reverse", "silence", "1", "0.01", "0.1%", "reverse"];
const SOX_FINISH = ["pad", "0.05", "0.05", "gain", "-n", "-1"];

function readTable() {
  const [header, ...lines] = readFileSync(TABLE, "utf8").split("\n").filter(Boolean);
  if (header !== COLUMNS.join("\t")) throw new Error(`${TABLE}: header must be ${COLUMNS.join(" ")}`);
  const seen = new Set();
  return lines.map((line, index) => {
    const cells = line.split("\t");
    const [id, label, text, reading] = cells;
    const where = `${TABLE}:${index + 2}`;
    if (cells.length !== COLUMNS.length) throw new Error(`${where}: ${cells.length} columns`);
    // The id becomes a file path: lowercase words, "/" between directories, nothing else.
    if (!/^[a-z0-9]+(-[a-z0-9]+)*(\/[a-z0-9]+(-[a-z0-9]+)*)*$/.test(id)) throw new Error(`${where}: bad id ${id}`);
    if (seen.has(id)) throw new Error(`${where}: ${id} twice`);
    if (!label || !text) throw new Error(`${where}: empty label or text`);
    seen.add(id);
    return { id, label, text, reading };
  });
}

function run(command, args, input) {
  return new Promise((done, fail) => {
    const child = spawn(command, args, { stdio: [input === undefined ? "ignore" : "pipe", "ignore", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    child.on("error", fail);
    child.on("close", (code) =>
      code === 0 ? done() : fail(new Error(`${command} ended with ${code}: ${stderr.trim()}`)),
    );
    child.stdin?.end(input);
  });
}

/** The pronunciation Open JTalk used, from the text-analysis part of its trace ("’" accent marks dropped). */
function readingOf(trace) {
  const analysis = trace.split("[Text analysis result]\n")[1]?.split("\n\n")[0];
  if (analysis === undefined) throw new Error("no text analysis in the trace");
  // Fields from the end: a surface form may itself be a comma.
  return analysis
    .split("\n")
    .map((line) => line.split(",").at(-4).replaceAll("’", ""))
    .join("");
}

async function synthesize(row, work) {
  const wav = join(work, "raw.wav");
  const trace = join(work, "trace.txt");
  await run("open_jtalk", ["-x", DICTIONARY, "-m", VOICE, "-ow", wav, "-ot", trace], `${row.text}\n`);
  return { wav, reading: readingOf(readFileSync(trace, "utf8")) };
}

async function encode(wav, work, out) {
  const trimmed = join(work, "clip.wav");
  // -R: repeatable dither, so the same table gives the same bytes.
  await run("sox", ["-R", wav, "-b", "16", "-r", SAMPLE_RATE, trimmed, ...SOX_EFFECTS, ...SOX_FINISH]);
  mkdirSync(dirname(out), { recursive: true });
  await run("lame", ["--quiet", "-m", "m", "-b", BITRATE_KBPS, "--noreplaygain", trimmed, out]);
}

/** Runs `task` over the items, `width` at a time, keeping the results in item order. */
async function inParallel(items, width, task) {
  const results = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await task(items[index], index);
    }
  };
  await Promise.all(Array.from({ length: Math.min(width, items.length) }, worker));
  return results;
}

function listClips(dir) {
  return readdirSync(dir, { recursive: true })
    .map((name) => join(dir, name))
    .filter((path) => path.endsWith(".mp3") && statSync(path).isFile());
}

async function main() {
  const updateReadings = process.argv.includes("--readings");
  const rows = readTable();
  const started = Date.now();
  const scratch = mkdtempSync(join(tmpdir(), "tremora-voice-"));
  try {
    const synthesized = await inParallel(rows, availableParallelism(), async (row, index) => {
      const work = join(scratch, String(index));
      mkdirSync(work);
      return { row, work, ...(await synthesize(row, work)) };
    });

    if (updateReadings) {
      const lines = rows.map((row, index) => [row.id, row.label, row.text, synthesized[index].reading].join("\t"));
      writeFileSync(TABLE, [COLUMNS.join("\t"), ...lines, ""].join("\n"));
      const changed = synthesized.filter(({ row, reading }) => row.reading !== reading);
      for (const { row, reading } of changed)
        console.log(`${row.id}\t${row.text}\t${row.reading || "(none)"} -> ${reading}`);
      console.log(`readings: ${changed.length} of ${rows.length} changed; review them in the diff of ${TABLE}`);
      return;
    }

    const misread = synthesized.filter(({ row, reading }) => row.reading !== reading);
    if (misread.length > 0) {
      for (const { row, reading } of misread) {
        console.error(`${row.id}: "${row.text}" reads ${reading}, the table says ${row.reading || "(nothing)"}`);
      }
      throw new Error(`${misread.length} readings differ from the checked ones; no clip was written`);
    }

    const outputs = new Set();
    await inParallel(synthesized, availableParallelism(), async ({ row, work, wav }) => {
      const out = join(OUT_DIR, `${row.id}.mp3`);
      outputs.add(out);
      await encode(wav, work, out);
    });
    for (const stale of listClips(OUT_DIR).filter((path) => !outputs.has(path))) {
      rmSync(stale);
      console.log(`removed ${relative(repoRoot, stale)} (not in the table)`);
    }
    const bytes = [...outputs].reduce((sum, path) => sum + statSync(path).size, 0);
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    console.log(`voice clips: ${outputs.size} clips, ${(bytes / 1024).toFixed(0)} KiB, made in ${seconds} s`);
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`make-clips: ${error.message}`);
  process.exit(1);
});
