// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DEMO_EARTHQUAKES, DEMO_TSUNAMI_BULLETINS } from "../demo/demoData";
import type { EarthquakeEvent, TsunamiStatus } from "../model/records";
import { NOTIFICATION_ACTIVATED_EVENT } from "../bridge/notificationActivation";
import { useNotificationActivation } from "./useNotificationActivation";
import { consoleRecords } from "../../tests/support/consoleRecords";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const activate = (eventId: string | null) =>
  act(() => {
    window.dispatchEvent(new CustomEvent(NOTIFICATION_ACTIVATED_EVENT, { detail: { eventId } }));
  });

const notedLines = (info: { mock: { calls: unknown[][] } }) =>
  consoleRecords(info)
    .filter(([tag]) => tag === "[notification]")
    .map(([, record]) => record);

describe("useNotificationActivation", () => {
  it("selects the announced earthquake from the list as it is when activated, or opens the tsunami bulletin", () => {
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    const [first, second, third] = DEMO_EARTHQUAKES;
    const tsunami: TsunamiStatus = DEMO_TSUNAMI_BULLETINS.normal;
    const showTsunami = vi.fn();
    const { result, rerender, unmount } = renderHook(
      ({ shown }) => {
        const [selectedId, select] = useState<string | null>(shown[0].id);
        useNotificationActivation({ earthquakes: shown, selectedId, tsunami, selectEarthquake: select, showTsunami });
        return selectedId;
      },
      { initialProps: { shown: [first, second] as readonly EarthquakeEvent[] } },
    );
    activate(second.id);
    expect(result.current).toBe(second.id);
    // Listed after the listener was added: still found.
    rerender({ shown: [third, first, second] });
    activate(third.id);
    activate(third.id); // already selected: noted again all the same
    activate(tsunami.id);
    activate("gone");
    expect(result.current).toBe(third.id);
    expect(showTsunami).toHaveBeenCalledTimes(1);
    expect(notedLines(info)).toEqual([
      { stage: "activated", eventId: second.id, target: "earthquake", selectedId: second.id },
      { stage: "activated", eventId: third.id, target: "earthquake", selectedId: third.id },
      { stage: "activated", eventId: third.id, target: "earthquake", selectedId: third.id },
      { stage: "activated", eventId: tsunami.id, target: "tsunami", selectedId: third.id },
      { stage: "activated", eventId: "gone", target: "none", selectedId: third.id },
    ]);

    unmount();
    activate(first.id);
    expect(notedLines(info)).toHaveLength(5);
  });
});
