// @vitest-environment jsdom
import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { COLLAPSE_STORAGE_KEY } from "./assistLayout";
import { useAssistCollapse } from "./useAssistCollapse";
import { consoleRecords } from "../../tests/support/consoleRecords";

let calls: string[];

beforeEach(() => {
  calls = [];
  localStorage.clear();
  window.__TREMORA_HOST__ = {
    invoke: async (command, args) => {
      calls.push(`${command} ${String(args?.width)}x${String(args?.height)}`);
      return null;
    },
  };
});

afterEach(() => {
  cleanup();
  delete window.__TREMORA_HOST__;
});

const EXPANDED = ["window_set_min_size 1280x800", "window_set_size 1480x920"];
const COLLAPSED = ["window_set_min_size 720x760", "window_set_size 760x920"];

function renderCollapse(alert: boolean) {
  return renderHook(({ alert }) => useAssistCollapse(alert), { initialProps: { alert }, wrapper: StrictMode });
}

describe("useAssistCollapse", () => {
  it.each<[string, string | null, boolean, string[]]>([
    ["nothing stored starts shown", null, false, EXPANDED],
    ["a stored true starts collapsed", "true", true, COLLAPSED],
    ["a stored TRUE starts shown", "TRUE", false, EXPANDED],
  ])("%s, with one pair of size calls", async (_name, stored, collapsed, sizes) => {
    if (stored !== null) localStorage.setItem(COLLAPSE_STORAGE_KEY, stored);
    const { result } = renderCollapse(false);
    expect(result.current.collapsed).toBe(collapsed);
    await waitFor(() => expect(calls).toEqual(sizes));
    expect(localStorage.getItem(COLLAPSE_STORAGE_KEY)).toBe(String(collapsed));
  });

  it("expands a stored collapse at once during a tsunami alert; both pairs are sent", async () => {
    localStorage.setItem(COLLAPSE_STORAGE_KEY, "true");
    const { result } = renderCollapse(true);
    expect(result.current.collapsed).toBe(false);
    await waitFor(() => expect(calls).toEqual([...COLLAPSED, ...EXPANDED]));
    expect(localStorage.getItem(COLLAPSE_STORAGE_KEY)).toBe("false");
  });

  it("lets the toggle collapse only for an instant while the alert lasts, then normally", async () => {
    const { result, rerender } = renderCollapse(true);
    await waitFor(() => expect(calls).toEqual(EXPANDED));
    act(() => result.current.toggle());
    expect(result.current.collapsed).toBe(false);
    await waitFor(() => expect(calls).toEqual([...EXPANDED, ...COLLAPSED, ...EXPANDED]));

    rerender({ alert: false });
    act(() => result.current.toggle());
    expect(result.current.collapsed).toBe(true);
    await waitFor(() => expect(calls).toEqual([...EXPANDED, ...COLLAPSED, ...EXPANDED, ...COLLAPSED]));
    expect(localStorage.getItem(COLLAPSE_STORAGE_KEY)).toBe("true");
  });

  it("an alert that starts while collapsed expands the column", async () => {
    localStorage.setItem(COLLAPSE_STORAGE_KEY, "true");
    const { result, rerender } = renderCollapse(false);
    expect(result.current.collapsed).toBe(true);
    rerender({ alert: true });
    expect(result.current.collapsed).toBe(false);
    await waitFor(() => expect(calls).toEqual([...COLLAPSED, ...EXPANDED]));
  });

  it("warns and still switches when the host refuses", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    window.__TREMORA_HOST__ = { invoke: () => Promise.reject(new Error("refused")) };
    const { result } = renderCollapse(false);
    act(() => result.current.toggle());
    expect(result.current.collapsed).toBe(true);
    await waitFor(() => expect(warn).toHaveBeenCalledTimes(4));
    expect(consoleRecords(warn)).toContainEqual([
      "[layout]",
      { message: "failed to update assist panel window size", error: "Error: refused" },
    ]);
    warn.mockRestore();
  });
});
