// Stacking of the Japanese map's vector layers. Paths in one pane stack in the
// order they were added, so a circle switched off and on again would rise
// above its sibling; one pane per circle keeps P under S at all times.
// Tsunami coast lines belong in Leaflet's overlayPane (z-index 400), below
// both circles; markers stay in markerPane (600), above everything here.
// The coastline base lies under the tiles (tilePane, 200): a loaded tile
// covers it, a refused one leaves Japan's outline showing.

export const WAVE_PANES = {
  p: { name: "tremora-p-wave", zIndex: 410 },
  s: { name: "tremora-s-wave", zIndex: 420 },
} as const;

export const COASTLINE_BASE_PANE = { name: "tremora-coastline-base", zIndex: 150 } as const;

// The overseas map's land lies under its tiles the same way.
export const WORLD_LAND_PANE = { name: "tremora-world-land", zIndex: 150 } as const;
