// The dark raster basemap shared by every map of the page, its attribution,
// and the note shown once tiles fail. Tiles are optional: without them the
// map keeps its markers, circles and overlays.

import { useCallback, useMemo, useState } from "react";
import { AttributionControl, TileLayer } from "react-leaflet";
import { serviceEndpoints } from "../bridge/endpoints";

// Links carry target="_blank" so the host hands them to the system browser.
export const BASEMAP_ATTRIBUTION =
  '&copy; <a href="https://www.openstreetmap.org/copyright" target="_blank" rel="noopener noreferrer">OpenStreetMap</a> contributors ' +
  '&copy; <a href="https://carto.com/attributions" target="_blank" rel="noopener noreferrer">CARTO</a>';

export const TILE_FAILURE_TEXT = "地図タイルを読み込めません。震源情報のみ表示しています。";

// The dark basemap service serves the subdomains a–d.
const TILE_SUBDOMAINS = "abcd";

export interface TileFailure {
  tileFailed: boolean;
  onTileError: () => void;
}

/** Set by the first failed tile and kept while the panel lives. */
export function useTileFailure(): TileFailure {
  const [tileFailed, setTileFailed] = useState(false);
  const onTileError = useCallback(() => setTileFailed(true), []);
  return { tileFailed, onTileError };
}

export function BasemapLayer({ onTileError }: { onTileError: () => void }) {
  const eventHandlers = useMemo(() => ({ tileerror: onTileError }), [onTileError]);
  return (
    <>
      <TileLayer
        url={serviceEndpoints().tiles}
        subdomains={TILE_SUBDOMAINS}
        attribution={BASEMAP_ATTRIBUTION}
        eventHandlers={eventHandlers}
      />
      {/* Only the data credits; Leaflet's own prefix link would open inside the window. */}
      <AttributionControl prefix={false} />
    </>
  );
}

/** Place inside the map's frame (`map-frame`), which positions it along the bottom. */
export function TileFailureNote({ visible }: { visible: boolean }) {
  if (!visible) return null;
  return (
    <p className="map-tile-failure" role="status">
      {TILE_FAILURE_TEXT}
    </p>
  );
}
