// The world's land under the overseas map's tiles, so the map keeps its
// geography when the tile service is out of reach. The data (Natural Earth
// 1:110m, 55 kB) is a packaged file fetched once the map is up, not part of
// the script the first screen waits for.

import landUrl from "world-atlas/land-110m.json?url";
import { useEffect, useMemo, useState } from "react";
import { Pane, Polygon, useMap, useMapEvents } from "react-leaflet";
import type { Map as LeafletMap } from "leaflet";
import { WORLD_LAND_PANE } from "./mapPanes";
import { landCopyOffsets, shiftedLand, worldLandFromTopology, type LandPolygon, type WorldLand } from "./worldLand";
import { writeDiagnostic } from "../logging/diagnosticLog";

export const WORLD_LAND_URL = landUrl;

// Natural Earth is in the public domain; named all the same, as the coastline's source is.
export const NATURAL_EARTH_ATTRIBUTION =
  '陸地: <a href="https://www.naturalearthdata.com/" target="_blank" rel="noopener noreferrer">Natural Earth</a>';

let shared: Promise<WorldLand> | null = null;

/** The packaged land, read once for the page; a failed read is tried again by the next map. */
export function loadWorldLand(): Promise<WorldLand> {
  shared ??= fetch(WORLD_LAND_URL)
    .then((response) => {
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      return response.json() as Promise<unknown>;
    })
    .then((body) => {
      const land = worldLandFromTopology(body);
      if (!land) throw new Error("no land in the TopoJSON file");
      return land;
    });
  shared.catch(() => {
    shared = null;
  });
  return shared;
}

function useWorldLand(): WorldLand | null {
  const [land, setLand] = useState<WorldLand | null>(null);
  useEffect(function readWorldLand() {
    let current = true;
    loadWorldLand().then(
      (loaded) => {
        if (current) setLand(loaded);
      },
      (error: unknown) => {
        if (current) writeDiagnostic("warn", "[world-land]", { message: "failed to load the land layer", error });
      },
    );
    return function forgetWorldLand() {
      current = false;
    };
  }, []);
  return land;
}

function viewLongitudes(map: LeafletMap): [number, number] {
  const bounds = map.getBounds();
  return [bounds.getWest(), bounds.getEast()];
}

function LandCopy({ polygons, offset }: { polygons: readonly LandPolygon[]; offset: number }) {
  const positions = useMemo(() => shiftedLand(polygons, offset), [polygons, offset]);
  return (
    // Its colours come from the style sheet (`.world-land`), which follows the colour style. The
    // attribution control counts each text once, however many copies carry it.
    <Polygon positions={positions} className="world-land" interactive={false} attribution={NATURAL_EARTH_ATTRIBUTION} />
  );
}

/** Drop inside the overseas MapContainer: every copy of the land the view shows, under the tiles. */
export function WorldLandLayer() {
  const map = useMap();
  const land = useWorldLand();
  const [view, setView] = useState(() => viewLongitudes(map));
  useMapEvents({ moveend: () => setView(viewLongitudes(map)) });
  const offsets = land ? landCopyOffsets(land, view[0], view[1]) : [];
  return (
    <Pane name={WORLD_LAND_PANE.name} style={{ zIndex: String(WORLD_LAND_PANE.zIndex) }}>
      {land && offsets.map((offset) => <LandCopy key={offset} polygons={land.polygons} offset={offset} />)}
    </Pane>
  );
}
