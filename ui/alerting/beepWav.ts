// The fallback beep: a 0.18 s, 760 Hz tone fading linearly to silence, as a
// 16 kHz mono 16-bit PCM WAV built in memory. Needs no packaged file and no
// tone synthesizer, only something that can play a clip.

const SAMPLE_RATE = 16000;
const FREQUENCY = 760;
const SAMPLE_COUNT = 2880;
const FULL_SCALE = 9000;
const HEADER_BYTES = 44;

/** The WAV file's bytes; the amplitude follows the gain factor (0–1). */
export function buildBeepWav(gainFactor: number): Uint8Array {
  const dataBytes = 2 * SAMPLE_COUNT;
  const bytes = new Uint8Array(HEADER_BYTES + dataBytes);
  const view = new DataView(bytes.buffer);
  const text = (offset: number, value: string) => {
    for (let i = 0; i < value.length; i++) bytes[offset + i] = value.charCodeAt(i);
  };
  text(0, "RIFF");
  view.setUint32(4, 36 + dataBytes, true);
  text(8, "WAVE");
  text(12, "fmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, 1, true); // mono
  view.setUint32(24, SAMPLE_RATE, true);
  view.setUint32(28, SAMPLE_RATE * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  text(36, "data");
  view.setUint32(40, dataBytes, true);

  const amplitude = Math.trunc(FULL_SCALE * gainFactor);
  for (let i = 0; i < SAMPLE_COUNT; i++) {
    const sample = Math.sin((2 * Math.PI * FREQUENCY * i) / SAMPLE_RATE) * amplitude * (1 - i / SAMPLE_COUNT);
    view.setInt16(HEADER_BYTES + 2 * i, Math.trunc(sample), true);
  }
  return bytes;
}

/** The beep as the data URL the clip player is given. */
export function beepDataUrl(gainFactor: number): string {
  const bytes = buildBeepWav(gainFactor);
  let binary = "";
  // Chunked: String.fromCharCode takes its bytes as arguments.
  for (let i = 0; i < bytes.length; i += 0x2000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x2000));
  }
  return `data:audio/wav;base64,${btoa(binary)}`;
}
