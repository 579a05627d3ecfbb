// The overseas map: one marker per earthquake it is given, sized and coloured
// by magnitude, over the shared basemap and the packaged land under it. It
// never moves by itself; markers are drawn on the world copy nearest the
// view's centre, so the Pacific-centred view shows the Americas east of Japan
// and a pan across the date line keeps them in sight.

import "leaflet/dist/leaflet.css";
import "./map.css";
import "./worldMap.css";
import { useMemo, useState } from "react";
import type { LatLngTuple } from "leaflet";
import { MapContainer, Marker, Popup, useMap, useMapEvents } from "react-leaflet";
import { resolveWorldEpicenter } from "../geo/epicenter";
import type { WorldEarthquake } from "../model/records";
import { BasemapLayer, TileFailureNote, useTileFailure } from "./Basemap";
import { leafletIcon } from "./leafletIcons";
import { describeWorldIcon, worldMarkerZIndexOffset } from "./markerIcons";
import { useMarkerPulse } from "./useMarkerPulse";
import { ESTIMATED_POINT_TEXT, worldDetailUrl, worldPopupLines } from "./mapTexts";
import { TextLines } from "./TextLines";
import { MapResizeWatcher } from "./useMapResizeWatch";
import { WorldLandLayer } from "./WorldLandLayer";

export const WORLD_MAP_OPTIONS = Object.freeze({
  center: [20, 140] as LatLngTuple,
  zoom: 2,
  minZoom: 1,
  maxZoom: 7,
});

/** The longitude moved by whole turns to within half a turn of `centre`. */
export function longitudeNear(longitude: number, centre: number): number {
  return longitude + 360 * Math.round((centre - longitude) / 360);
}

function WorldMarker({ quake, centreLongitude }: { quake: WorldEarthquake; centreLongitude: number }) {
  const location = useMemo(() => resolveWorldEpicenter(quake), [quake]);
  const longitude = longitudeNear(location.longitude, centreLongitude);
  const position = useMemo<LatLngTuple>(() => [location.latitude, longitude], [location.latitude, longitude]);
  const isPulsing = useMarkerPulse(quake.occurredAt);
  const icon = leafletIcon(
    describeWorldIcon({ magnitude: quake.magnitude, isEstimated: location.isEstimated, isPulsing }),
  );
  const detailUrl = worldDetailUrl(quake);
  return (
    <Marker position={position} icon={icon} zIndexOffset={worldMarkerZIndexOffset(quake.magnitude)}>
      <Popup>
        <div className="map-popup map-popup--world">
          <TextLines lines={worldPopupLines(quake)} />
          {detailUrl && (
            <div>
              <a href={detailUrl} target="_blank" rel="noreferrer">
                USGS detail
              </a>
            </div>
          )}
          {location.isEstimated && <div className="coordinate-note">{ESTIMATED_POINT_TEXT}</div>}
        </div>
      </Popup>
    </Marker>
  );
}

function WorldMarkers({ earthquakes }: { earthquakes: readonly WorldEarthquake[] }) {
  const map = useMap();
  const [centreLongitude, setCentreLongitude] = useState(() => map.getCenter().lng);
  useMapEvents({ moveend: () => setCentreLongitude(map.getCenter().lng) });
  return (
    <>
      {earthquakes.map((quake) => (
        <WorldMarker key={quake.id} quake={quake} centreLongitude={centreLongitude} />
      ))}
    </>
  );
}

function MagnitudeLegend() {
  return (
    <div className="world-legend map-overlay" aria-label="マグニチュード凡例">
      <div className="world-legend__row">
        <span className="world-legend__dot mag-7" />
        {" M7.0以上"}
      </div>
      <div className="world-legend__row">
        <span className="world-legend__dot mag-6" />
        {" M6.0-6.9"}
      </div>
    </div>
  );
}

export interface WorldMapProps {
  /** The earthquakes to mark (the panel passes those of M6 or more). */
  earthquakes: readonly WorldEarthquake[];
  /** Shown over the map when there is nothing to mark. */
  emptyText: string;
}

export function WorldMap({ earthquakes, emptyText }: WorldMapProps) {
  const { tileFailed, onTileError } = useTileFailure();
  return (
    <div
      className={["world-map", "map-frame", tileFailed && "has-tile-failure"].filter(Boolean).join(" ")}
      role="region"
      aria-label="海外地震の地図表示"
    >
      <MapContainer
        className="leaflet-map"
        center={WORLD_MAP_OPTIONS.center}
        zoom={WORLD_MAP_OPTIONS.zoom}
        minZoom={WORLD_MAP_OPTIONS.minZoom}
        maxZoom={WORLD_MAP_OPTIONS.maxZoom}
        zoomControl={false}
        attributionControl={false}
        worldCopyJump
      >
        <WorldLandLayer />
        <BasemapLayer onTileError={onTileError} />
        <MapResizeWatcher />
        <WorldMarkers earthquakes={earthquakes} />
      </MapContainer>
      <MagnitudeLegend />
      {earthquakes.length === 0 && <p className="world-map__empty map-overlay">{emptyText}</p>}
      <TileFailureNote visible={tileFailed} />
    </div>
  );
}
