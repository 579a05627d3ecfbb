// The committed voice clips against the tables that name them: every clip the
// voice can ask for is in assets/ (which the host packs as it is), nothing else
// is, and the reading table that made them covers exactly the same clips.

import { readFileSync, readdirSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { PHRASE_CLIPS, REGION_ROWS } from "./regionVoices";

const repoRoot = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const CLIP_DIR = join(repoRoot, "assets/sounds/character");
const READINGS = join(repoRoot, "scripts/voice/readings.tsv");

/** "/sounds/character/x.mp3" → "x", the id the reading table uses. */
const idOf = (url: string) => url.replace(/^\/sounds\/character\//, "").replace(/\.mp3$/, "");
const tableIds = [...PHRASE_CLIPS, ...REGION_ROWS.map((row) => row.url)].map(idOf);

function committedIds(): string[] {
  return readdirSync(CLIP_DIR, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(CLIP_DIR, join(entry.parentPath, entry.name)).replace(/\.mp3$/, ""));
}

function readings() {
  const [header, ...lines] = readFileSync(READINGS, "utf8").trimEnd().split("\n");
  expect(header).toBe("id\tlabel\ttext\treading");
  return lines.map((line) => {
    const [id, label, text, reading] = line.split("\t");
    return { id, label, text, reading };
  });
}

describe("committed voice clips", () => {
  it("are exactly the 392 clips of the catalogue and the region table", () => {
    expect(tableIds).toHaveLength(392);
    expect(committedIds().sort()).toEqual([...tableIds].sort());
  });

  it("are MP3 data, each under the size a few seconds of speech takes", () => {
    for (const id of tableIds) {
      const bytes = readFileSync(join(CLIP_DIR, `${id}.mp3`));
      // An MPEG audio frame header starts with 11 set bits.
      expect([bytes[0], bytes[1] & 0xe0], id).toEqual([0xff, 0xe0]);
      expect(bytes.length, id).toBeLessThan(40_000);
    }
  });
});

describe("reading table", () => {
  it("lists every clip once, each region under the label reports carry", () => {
    const rows = readings();
    expect(rows.map((row) => row.id)).toEqual(tableIds);
    const labels = new Map(rows.map((row) => [row.id, row.label]));
    for (const region of REGION_ROWS) expect(labels.get(idOf(region.url))).toBe(region.label);
  });

  it("has a checked reading for every text, and spells overrides in kana only where the label was", () => {
    for (const { id, label, text, reading } of readings()) {
      expect(reading, id).toMatch(/^[\u30a0-\u30ff、]+$/);
      if (text !== label) {
        // An override keeps the label's kanji except the misread part, which it writes in kana.
        const kept = [...text].filter((char) => /\p{Script=Han}/u.test(char));
        expect(
          kept.every((char) => label.includes(char)),
          id,
        ).toBe(true);
      }
    }
  });
});
