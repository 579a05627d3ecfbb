// The Japanese map panel: one earthquake at a time (the selected one; the root
// selects the newest while the user has picked none), the home point, the
// wave fronts, the warned coasts and the explanatory overlays, over the
// packaged coastline. It keeps only view state and never changes the selection.

import "leaflet/dist/leaflet.css";
import "./map.css";
import { useMemo } from "react";
import { MapContainer } from "react-leaflet";
import type { ResolvedLocation } from "../geo/epicenter";
import type { HomeLocation } from "../geo/home";
import type { VibrationEstimate } from "../geo/vibration";
import { computeWaveRadii } from "../geo/waves";
import { PanelFrame } from "../components/PanelFrame";
import type { EarthquakeEvent, TsunamiStatus } from "../model/records";
import type { DisplaySettings } from "../settings/settings";
import type { ReferenceMarker } from "../demo/demoData";
import { BasemapLayer, CoastlineBaseLayer, TileFailureNote, useTileFailure } from "./Basemap";
import { JapanMapFocus } from "./JapanMapFocus";
import { coastLinesBounds, isWideTsunamiFocus } from "./mapFocus";
import { FocusEarthquakeMarker, HomeMarker, ReferenceMarkers } from "./MapMarkers";
import { HomeOverlay, IntensityLegend, MapCallout } from "./MapOverlays";
import {
  CoastLineLegend,
  CoastlineUnavailableNote,
  TsunamiCoastLineLayer,
  useTsunamiCoastLines,
} from "./TsunamiCoastLines";
import { useCoastline } from "./useCoastline";
import { MapCreditsClearance } from "./MapCreditsClearance";
import { MapResizeWatcher } from "./useMapResizeWatch";
import { useWaveClock } from "./useWaveClock";
import { WaveCircles, WaveOverlay } from "./WaveLayer";

export interface JapanMapPanelProps {
  markers: readonly ReferenceMarker[];
  /** Newest first. */
  earthquakes: readonly EarthquakeEvent[];
  selectedEarthquake: EarthquakeEvent | null;
  /** The selected event's point, resolved once by the root; null when it cannot be placed. */
  selectedLocation: ResolvedLocation | null;
  displaySettings: DisplaySettings;
  homeLocation: HomeLocation | null;
  vibrationEstimate: VibrationEstimate | null;
  tsunami: TsunamiStatus | null;
  /** The bulletin shown is the 3.11 reproduction's, not a feed's. */
  tsunamiIsReproduction: boolean;
  /** Frame the warned coasts rather than the earthquake: a new bulletin has just arrived. */
  frameWarnedCoasts?: boolean;
}

export const JAPAN_MAP_OPTIONS = Object.freeze({
  center: [37.5, 137.5] as [number, number],
  zoom: 4,
  minZoom: 3,
  maxZoom: 8,
});

const MAP_TABS = [
  { label: "震度分布", active: true },
  { label: "震源分布", active: false },
  { label: "P波到達予測", active: false },
] as const;

export const MAP_DISCLAIMER_TEXT =
  "地図表示とP/S波到達円は簡易推定です。実際の揺れ到達や緊急地震速報とは異なる場合があります。";

function MapTabs() {
  // The tabs are a fixed legend of what the map shows; they switch nothing.
  return (
    <div className="map-tabs" role="group" aria-label="地図表示切替">
      {MAP_TABS.map((tab) => (
        <button
          key={tab.label}
          type="button"
          className={["map-tabs__tab", tab.active && "is-active"].filter(Boolean).join(" ")}
          aria-pressed={tab.active}
        >
          {tab.label}
        </button>
      ))}
    </div>
  );
}

export function JapanMapPanel({
  markers,
  earthquakes,
  selectedEarthquake: focusEvent,
  selectedLocation: location,
  displaySettings,
  homeLocation,
  vibrationEstimate,
  tsunami,
  tsunamiIsReproduction,
  frameWarnedCoasts = false,
}: JapanMapPanelProps) {
  const nowMs = useWaveClock(focusEvent, location, displaySettings);
  const radii = focusEvent ? computeWaveRadii(focusEvent, nowMs) : null;
  const { tileFailed, onTileError } = useTileFailure();
  const coastline = useCoastline();
  const coastLines = useTsunamiCoastLines(tsunami, coastline.collection, tsunamiIsReproduction);
  const wideTsunami = isWideTsunamiFocus(tsunami, tsunamiIsReproduction, coastLines.length);
  const coastBounds = useMemo(
    () => (frameWarnedCoasts ? coastLinesBounds(coastLines) : null),
    [frameWarnedCoasts, coastLines],
  );

  return (
    <PanelFrame title="日本地図（震度・震源表示）" number="1" accent="green" className="area-map">
      <div className="japan-map">
        <MapTabs />
        <div className="japan-map__body">
          <IntensityLegend />
          <div
            className={["japan-map__frame", "map-frame", tileFailed && "has-tile-failure"].filter(Boolean).join(" ")}
            role="region"
            aria-label="日本周辺の地図表示"
          >
            <MapContainer
              className="leaflet-map"
              center={JAPAN_MAP_OPTIONS.center}
              zoom={JAPAN_MAP_OPTIONS.zoom}
              minZoom={JAPAN_MAP_OPTIONS.minZoom}
              maxZoom={JAPAN_MAP_OPTIONS.maxZoom}
              zoomControl={false}
              attributionControl={false}
              worldCopyJump
            >
              {coastline.collection && (
                <CoastlineBaseLayer collection={coastline.collection} characterStyle={displaySettings.characterStyle} />
              )}
              <BasemapLayer onTileError={onTileError} />
              <TsunamiCoastLineLayer lines={coastLines} />
              <MapResizeWatcher />
              <MapCreditsClearance />
              <JapanMapFocus
                event={focusEvent}
                location={location}
                wideTsunami={wideTsunami}
                coastBounds={coastBounds}
              />
              <WaveCircles location={location} radii={radii} settings={displaySettings} />
              {earthquakes.length === 0 && <ReferenceMarkers markers={markers} />}
              {homeLocation && <HomeMarker home={homeLocation} estimate={vibrationEstimate} />}
              {focusEvent && location && <FocusEarthquakeMarker event={focusEvent} location={location} />}
            </MapContainer>
            <WaveOverlay location={location} radii={radii} settings={displaySettings} />
            {/* One column on the right, above the credits: its boxes stack, never cover each other. */}
            <div className="map-overlay-column">
              {coastLines.length > 0 && <CoastLineLegend />}
              {tsunamiIsReproduction && coastline.failed && <CoastlineUnavailableNote />}
              <div className="map-overlay-column__spacer" />
              {homeLocation && <HomeOverlay estimate={vibrationEstimate} />}
              <MapCallout event={focusEvent} location={location} />
            </div>
            <TileFailureNote visible={tileFailed} />
          </div>
        </div>
        <p className="japan-map__note">{MAP_DISCLAIMER_TEXT}</p>
      </div>
    </PanelFrame>
  );
}
