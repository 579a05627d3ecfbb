import { describe, expect, it } from "vitest";
import { beepDataUrl, buildBeepWav } from "./beepWav";

const ascii = (bytes: Uint8Array, offset: number) => String.fromCharCode(...bytes.subarray(offset, offset + 4));

describe("the fallback beep WAV", () => {
  const wav = buildBeepWav(1);
  const view = new DataView(wav.buffer);

  it("is 44 header bytes and 2880 16-bit samples", () => {
    expect(wav.length).toBe(44 + 5760);
  });

  it.each<[number, "text" | 16 | 32, string | number]>([
    [0, "text", "RIFF"],
    [4, 32, 5796],
    [8, "text", "WAVE"],
    [12, "text", "fmt "],
    [16, 32, 16],
    [20, 16, 1],
    [22, 16, 1],
    [24, 32, 16000],
    [28, 32, 32000],
    [32, 16, 2],
    [34, 16, 16],
    [36, "text", "data"],
    [40, 32, 5760],
  ])("header at offset %i holds %s %s", (offset, kind, value) => {
    const read =
      kind === "text" ? ascii(wav, offset) : kind === 16 ? view.getUint16(offset, true) : view.getUint32(offset, true);
    expect(read).toBe(value);
  });

  // A = 9000 × gain with its fraction dropped; each sample also truncated toward zero
  // (sample 13 is -6029.77…, sample 21 is -140.33…).
  it.each<[number, number, number]>([
    [1, 0, 0],
    [1, 1, 2645],
    [1, 5, 8956],
    [1, 13, -6029],
    [1, 21, -140],
    [1, 2879, -3],
    [0.8, 5, 7165],
    [0.8, 13, -4823],
    [0.0333, 5, 297], // A = 299, not 299.7
    [0.0333, 13, -200],
  ])("at gain %s sample %i is %i", (gain, index, sample) => {
    const samples = new DataView(buildBeepWav(gain).buffer, 44);
    expect(samples.getInt16(2 * index, true)).toBe(sample);
  });

  it("fades to silence: the loudest sample of each tenth keeps getting quieter", () => {
    const samples = new Int16Array(wav.buffer.slice(44));
    const peaks = Array.from({ length: 10 }, (_, k) =>
      Math.max(...Array.from(samples.subarray(k * 288, (k + 1) * 288), Math.abs)),
    );
    expect(peaks[0]).toBeGreaterThan(8900);
    for (let k = 1; k < 10; k++) expect(peaks[k]).toBeLessThan(peaks[k - 1]);
  });

  it("travels as a base64 data URL of exactly those bytes", () => {
    const url = beepDataUrl(0.8);
    expect(url.startsWith("data:audio/wav;base64,")).toBe(true);
    const decoded = Uint8Array.from(atob(url.slice("data:audio/wav;base64,".length)), (c) => c.charCodeAt(0));
    expect(decoded).toEqual(buildBeepWav(0.8));
  });
});
