// Japanese speech from the host: WebKitGTK's own speechSynthesis has no
// Japanese voice, so the host synthesizes a WAV and the page plays it through
// its sound engine (where the user's volume applies).
import { HostCommand, invokeHost, hasHostBridge } from "./host";

/** The one text every "no speech engine" case reports. */
export const SPEECH_UNAVAILABLE = "音声合成を利用できません";

function decodeBase64(text: string): ArrayBuffer {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes.buffer;
}

/**
 * Synthesizes `text` and resolves with the bytes of a RIFF WAV file. Rejects
 * with an Error carrying the host's text, or SPEECH_UNAVAILABLE without a host.
 */
export async function synthesizeSpeech(text: string): Promise<ArrayBuffer> {
  if (!hasHostBridge()) throw new Error(SPEECH_UNAVAILABLE);
  let value: unknown;
  try {
    value = await invokeHost(HostCommand.speechSynthesize, { text });
  } catch (error) {
    throw error instanceof Error ? error : new Error(String(error));
  }
  const wav = (value as { wavBase64?: unknown } | null)?.wavBase64;
  if (typeof wav !== "string") throw new Error("音声合成の応答が読めません");
  try {
    return decodeBase64(wav);
  } catch {
    throw new Error("音声合成の応答が読めません");
  }
}
