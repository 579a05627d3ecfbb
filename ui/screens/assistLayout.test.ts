import { afterEach, describe, expect, it, vi } from "vitest";
import {
  AssistWindowSizer,
  COLLAPSE_STORAGE_KEY,
  readCollapsedFlag,
  shellClassName,
  storeCollapsedFlag,
  type WindowSizeHost,
} from "./assistLayout";
import { consoleRecords } from "../../tests/support/consoleRecords";

function memoryStorage(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  return {
    values,
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
  };
}

const throwingStorage = {
  getItem: (): string | null => {
    throw new Error("denied");
  },
  setItem: (): void => {
    throw new Error("quota");
  },
};

describe("collapse flag", () => {
  it.each<[string, string | undefined, boolean]>([
    ["exactly true", "true", true],
    ["false", "false", false],
    ["missing", undefined, false],
    ["capitals", "TRUE", false],
    ["the digit 1", "1", false],
    ["spaces around", " true", false],
  ])("%s → %s", (_name, stored, collapsed) => {
    const storage = memoryStorage(stored === undefined ? {} : { [COLLAPSE_STORAGE_KEY]: stored });
    expect(readCollapsedFlag(storage)).toBe(collapsed);
  });

  it("survives a storage that throws or is absent", () => {
    expect(readCollapsedFlag(throwingStorage)).toBe(false);
    expect(readCollapsedFlag(null)).toBe(false);
    expect(() => storeCollapsedFlag(true, throwingStorage)).not.toThrow();
  });

  it("stores the text true or false", () => {
    const storage = memoryStorage();
    storeCollapsedFlag(true, storage);
    expect(storage.values.get(COLLAPSE_STORAGE_KEY)).toBe("true");
    storeCollapsedFlag(false, storage);
    expect(storage.values.get(COLLAPSE_STORAGE_KEY)).toBe("false");
  });
});

/** A host whose calls stay pending until released, to see what waits for what. */
function manualHost(reject: (name: string) => boolean = () => false) {
  const calls: string[] = [];
  const pending: (() => void)[] = [];
  const call = (name: string) => (width: number, height: number) => {
    calls.push(`${name} ${width}x${height}`);
    return new Promise<unknown>((resolve, fail) => {
      pending.push(() => (reject(name) ? fail(new Error(`${name} refused`)) : resolve(null)));
    });
  };
  const host: WindowSizeHost = { setMinSize: call("min"), setSize: call("size") };
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  const releaseNext = async () => {
    await settle();
    pending.shift()?.();
    await settle();
  };
  return { host, calls, releaseNext, settle };
}

describe("AssistWindowSizer", () => {
  afterEach(() => vi.restoreAllMocks());

  it("sends the minimum first and the size only after it, and queues a later change", async () => {
    const { host, calls, releaseNext, settle } = manualHost();
    const sizer = new AssistWindowSizer(host);
    void sizer.apply(true);
    const done = sizer.apply(false);
    await settle();
    expect(calls).toEqual(["min 720x760"]);
    await releaseNext();
    expect(calls).toEqual(["min 720x760", "size 760x920"]);
    await releaseNext();
    expect(calls).toEqual(["min 720x760", "size 760x920", "min 1280x800"]);
    await releaseNext();
    await releaseNext();
    await done;
    expect(calls).toEqual(["min 720x760", "size 760x920", "min 1280x800", "size 1480x920"]);
  });

  it("warns on a rejected call and still sends the size", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { host, calls, releaseNext } = manualHost((name) => name === "min");
    const done = new AssistWindowSizer(host).apply(false);
    await releaseNext();
    await releaseNext();
    await done;
    expect(calls).toEqual(["min 1280x800", "size 1480x920"]);
    expect(consoleRecords(warn)).toEqual([
      ["[layout]", { message: "failed to update assist panel window size", error: expect.stringMatching(/Error/) }],
    ]);
  });

  it("warns without a host bridge instead of failing", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await new AssistWindowSizer().apply(true);
    expect(consoleRecords(warn).map(([tag, { message }]) => `${tag} ${String(message)}`)).toEqual([
      "[layout] failed to update assist panel window size",
      "[layout] failed to update assist panel window size",
    ]);
  });
});

describe("shellClassName", () => {
  it.each<[Parameters<typeof shellClassName>[0], string]>([
    [
      { displayMode: "normal", characterStyle: "sakura", assistCollapsed: false, magnitudeFlashing: false },
      "app-shell app-shell--normal character-style-sakura",
    ],
    [
      { displayMode: "character", characterStyle: "black", assistCollapsed: true, magnitudeFlashing: true },
      "app-shell app-shell--character character-mode character-style-black is-assist-collapsed-shell is-magnitude-alert-flashing",
    ],
  ])("%o", (state, expected) => {
    expect(shellClassName(state)).toBe(expected);
  });
});
