// Every character-voice clip as the page fetches it from the packaged files:
// served as audio/mpeg with the committed bytes (an unknown path would come
// back as the page, status 200), and decodable into a few seconds of speech.

import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { PHRASE_CLIPS, REGION_ROWS } from "../../ui/alerting/regionVoices";
import { assetsDir, launchBrowser, startStaticServer, type StaticServer } from "./harness";

const CLIPS = [...PHRASE_CLIPS, ...REGION_ROWS.map((row) => row.url)];

interface Served {
  path: string;
  status: number;
  type: string | null;
  sha256: string;
  seconds: number;
  peak: number;
  decodeError: string | null;
}

let site: StaticServer;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  [site, browser] = await Promise.all([startStaticServer(), launchBrowser()]);
  page = await browser.newPage();
  // An empty document of the packaged origin: the clips are fetched the way the page fetches them.
  const blank = new URL("voice-clip-check", site.url).href;
  await page.route(blank, (route) =>
    route.fulfill({ contentType: "text/html", body: "<!doctype html><title>clips</title>" }),
  );
  await page.goto(blank);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

/** Fetches and decodes the clips in the page, a few at a time. */
function fetchAndDecode(paths: readonly string[]): Promise<Served[]> {
  return page.evaluate(async (paths) => {
    const context = new OfflineAudioContext(1, 1, 24000);
    const hex = (buffer: ArrayBuffer) =>
      [...new Uint8Array(buffer)].map((byte) => byte.toString(16).padStart(2, "0")).join("");
    const one = async (path: string) => {
      const response = await fetch(path);
      const bytes = await response.arrayBuffer();
      const sha256 = hex(await crypto.subtle.digest("SHA-256", bytes));
      const served = { path, status: response.status, type: response.headers.get("content-type"), sha256 };
      try {
        const audio = await context.decodeAudioData(bytes.slice(0));
        let peak = 0;
        for (const sample of audio.getChannelData(0)) peak = Math.max(peak, Math.abs(sample));
        return { ...served, seconds: audio.duration, peak, decodeError: null };
      } catch (error) {
        return { ...served, seconds: 0, peak: 0, decodeError: String(error) };
      }
    };
    const results = [];
    for (let start = 0; start < paths.length; start += 8) {
      results.push(...(await Promise.all(paths.slice(start, start + 8).map(one))));
    }
    return results;
  }, paths);
}

describe("character-voice clips as served", () => {
  it("are the committed MP3 bytes, as audio/mpeg, and decode to audible speech of 0.4–5 s", async () => {
    expect(CLIPS).toHaveLength(392);
    const served = await fetchAndDecode(CLIPS);
    const problems = served.flatMap((clip) => {
      const file = join(assetsDir, clip.path);
      const committed = existsSync(file) ? createHash("sha256").update(readFileSync(file)).digest("hex") : "no file";
      const wrong = [
        clip.status !== 200 && `status ${clip.status}`,
        clip.type !== "audio/mpeg" && `type ${clip.type}`,
        clip.sha256 !== committed && "bytes differ from assets/",
        clip.decodeError,
        !(clip.seconds >= 0.4 && clip.seconds <= 5) && `${clip.seconds.toFixed(2)} s long`,
        !(clip.peak > 0.5) && `peak ${clip.peak.toFixed(3)}`,
      ].filter(Boolean);
      return wrong.length > 0 ? [`${clip.path}: ${wrong.join(", ")}`] : [];
    });
    expect(problems).toEqual([]);
    expect(served).toHaveLength(CLIPS.length);
  });
});
