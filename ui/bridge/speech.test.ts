import { afterEach, describe, expect, it, vi } from "vitest";
import { SPEECH_UNAVAILABLE, synthesizeSpeech } from "./speech";

type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

function installHost(invoke: Invoke | null) {
  vi.stubGlobal("window", invoke ? { __TREMORA_HOST__: { invoke } } : {});
}

describe("synthesizeSpeech", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("asks speech_synthesize for the text and decodes the WAV bytes", async () => {
    const bytes = Uint8Array.from([0x52, 0x49, 0x46, 0x46, 0x00, 0xff, 0x80, 0x7f]);
    const invoke = vi.fn<Invoke>().mockResolvedValue({ wavBase64: Buffer.from(bytes).toString("base64") });
    installHost(invoke);
    const wav = await synthesizeSpeech("緊急地震速報。");
    expect(invoke).toHaveBeenCalledWith("speech_synthesize", { text: "緊急地震速報。" });
    expect(new Uint8Array(wav)).toEqual(bytes);
  });

  it.each<[string, Invoke | null, string]>([
    ["no host at all", null, SPEECH_UNAVAILABLE],
    ["the host has no engine", () => Promise.reject(new Error(SPEECH_UNAVAILABLE)), SPEECH_UNAVAILABLE],
    ["the host times out", () => Promise.reject(new Error("音声合成が時間内に終わりませんでした")), "時間内"],
    ["a rejection that is not an Error", () => Promise.reject("gone"), "gone"],
    ["an answer without audio", () => Promise.resolve(null), "応答が読めません"],
    ["an answer that is not base64", () => Promise.resolve({ wavBase64: "***" }), "応答が読めません"],
  ])("rejects with an Error when %s", async (_case, invoke, message) => {
    installHost(invoke);
    const error = await synthesizeSpeech("テスト").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toContain(message);
  });
});
