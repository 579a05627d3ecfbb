// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { leafletIcon } from "./leafletIcons";
import type { MarkerIconDescription } from "./markerIcons";

const description = (html: string): MarkerIconDescription => ({
  containerClassName: "quake-leaflet-icon",
  html,
  iconSize: [24, 24],
  iconAnchor: [12, 12],
  popupAnchor: [0, -12],
});

describe("leafletIcon", () => {
  it("hands a marker in use the same icon however many new events come after it", () => {
    const shown = leafletIcon(description("<span>shown</span>"));
    const gone = leafletIcon(description("<span>gone</span>"));
    for (let i = 0; i < 2000; i += 1) {
      leafletIcon(description(`<span>${i}</span>`));
      // The shown marker asks for its icon at each render.
      if (i % 100 === 0) expect(leafletIcon(description("<span>shown</span>"))).toBe(shown);
    }
    expect(leafletIcon(description("<span>shown</span>"))).toBe(shown);
    // One no marker asked for since is forgotten (and made again when asked).
    expect(leafletIcon(description("<span>gone</span>"))).not.toBe(gone);
  });
});
