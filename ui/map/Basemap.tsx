// The dark raster basemap shared by every map of the page, its attribution,
// and the note shown once tiles fail. Tiles are optional: without them the
// map keeps its markers, circles and overlays, over the packaged coastline.

import { useCallback, useMemo, useState } from "react";
import { AttributionControl, Pane, Polyline, TileLayer } from "react-leaflet";
import { serviceEndpoints } from "../bridge/endpoints";
import type { CharacterStyle } from "../settings/settings";
import type { CoastlineCollection } from "./coastLines";
import { COASTLINE_BASE_PATH_OPTIONS, coastlineBaseLatLngs } from "./coastLineLayers";
import { COASTLINE_BASE_PANE } from "./mapPanes";

// Links carry target="_blank" so the host hands them to the system browser.
export const BASEMAP_ATTRIBUTION =
  '&copy; <a href="https://www.openstreetmap.org/copyright" target="_blank" rel="noopener noreferrer">OpenStreetMap</a> contributors ' +
  '&copy; <a href="https://carto.com/attributions" target="_blank" rel="noopener noreferrer">CARTO</a>';

// The credit the GSI terms ask for, shown while the coastline is on the map.
export const GSI_COASTLINE_ATTRIBUTION =
  '海岸線: 「地球地図日本」（<a href="https://www.gsi.go.jp/kankyochiri/gm_jpn.html" target="_blank" rel="noopener noreferrer">国土地理院</a>）を加工して作成';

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

export interface CoastlineBaseLayerProps {
  collection: CoastlineCollection;
  characterStyle: CharacterStyle;
}

/**
 * Japan's outline under the tiles, so the map has a geography whatever the
 * tile service does. One multi-part polyline, one SVG path: Leaflet clips it
 * to the view and thins it to the pixel after each move and nothing runs
 * between moves. (Leaflet's canvas renderer can draw after its map is gone:
 * a redraw done on a move leaves its frame request pending.)
 */
export function CoastlineBaseLayer({ collection, characterStyle }: CoastlineBaseLayerProps) {
  const rings = useMemo(() => coastlineBaseLatLngs(collection), [collection]);
  return (
    <Pane name={COASTLINE_BASE_PANE.name} style={{ zIndex: String(COASTLINE_BASE_PANE.zIndex) }}>
      <Polyline
        positions={rings}
        pathOptions={COASTLINE_BASE_PATH_OPTIONS[characterStyle]}
        interactive={false}
        attribution={GSI_COASTLINE_ATTRIBUTION}
      />
    </Pane>
  );
}
