import { useMemo } from "react";
import type { LatLngTuple } from "leaflet";
import { Circle, Pane } from "react-leaflet";
import type { ResolvedLocation } from "../geo/epicenter";
import type { WaveRadii } from "../geo/waves";
import type { DisplaySettings } from "../settings/settings";
import { WAVE_PANES } from "./mapPanes";
import { waveOverlayLines } from "./mapTexts";
import { kmToMetres, P_WAVE_PATH_OPTIONS, S_WAVE_PATH_OPTIONS, waveCircleVisibility } from "./waveLayers";

type CircleSettings = Pick<DisplaySettings, "showPWaveCircle" | "showSWaveCircle">;

export interface WaveCirclesProps {
  location: ResolvedLocation | null;
  radii: WaveRadii | null;
  settings: CircleSettings;
}

/** P and S fronts around the focus point; drop inside the MapContainer. */
export function WaveCircles({ location, radii, settings }: WaveCirclesProps) {
  const latitude = location?.latitude;
  const longitude = location?.longitude;
  const center = useMemo<LatLngTuple | null>(
    () => (latitude === undefined || longitude === undefined ? null : [latitude, longitude]),
    [latitude, longitude],
  );
  const visibility = waveCircleVisibility(location, radii, settings);
  // Circles span hundreds of km; they must not take the pointer from the map.
  return (
    <>
      <Pane name={WAVE_PANES.p.name} style={{ zIndex: String(WAVE_PANES.p.zIndex) }}>
        {center && radii && visibility.p && (
          <Circle
            center={center}
            radius={kmToMetres(radii.pWaveRadiusKm)}
            pathOptions={P_WAVE_PATH_OPTIONS}
            interactive={false}
          />
        )}
      </Pane>
      <Pane name={WAVE_PANES.s.name} style={{ zIndex: String(WAVE_PANES.s.zIndex) }}>
        {center && radii && visibility.s && (
          <Circle
            center={center}
            radius={kmToMetres(radii.sWaveRadiusKm)}
            pathOptions={S_WAVE_PATH_OPTIONS}
            interactive={false}
          />
        )}
      </Pane>
    </>
  );
}

export interface WaveOverlayProps {
  location: ResolvedLocation | null;
  radii: WaveRadii | null;
  settings: CircleSettings;
}

/** Upper-left panel over the map: always present, figures when radii exist. */
export function WaveOverlay({ location, radii, settings }: WaveOverlayProps) {
  const legend = [
    { key: "p", label: "P波推定", enabled: settings.showPWaveCircle },
    { key: "s", label: "S波推定", enabled: settings.showSWaveCircle },
  ];
  return (
    <div className="map-overlay wave-overlay" role="group" aria-label="P波S波到達円の推定表示">
      <div className="wave-overlay__title">P波/S波到達円（推定）</div>
      <div className="wave-overlay__legend">
        {legend.map((entry) => (
          <span
            key={entry.key}
            className={[
              "wave-overlay__legend-item",
              `wave-overlay__legend-item--${entry.key}`,
              !entry.enabled && "is-disabled",
            ]
              .filter(Boolean)
              .join(" ")}
          >
            <span className="wave-overlay__dot" aria-hidden="true" />
            {entry.label}
          </span>
        ))}
      </div>
      <div className="wave-overlay__figures">
        {waveOverlayLines(radii, location).map((line) => (
          <div key={line} className="wave-overlay__figure">
            {line}
          </div>
        ))}
      </div>
    </div>
  );
}
