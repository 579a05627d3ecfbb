import type { ResolvedLocation } from "../geo/epicenter";
import type { VibrationEstimate } from "../geo/vibration";
import type { EarthquakeEvent } from "../model/records";
import { calloutLines, homeOverlayLines, INTENSITY_LEGEND_ROWS } from "./mapTexts";
import { TextLines } from "./TextLines";

export function IntensityLegend() {
  return (
    <div className="intensity-legend" role="group" aria-label="震度凡例">
      <div className="intensity-legend__title">震度</div>
      <ul className="intensity-legend__rows">
        {INTENSITY_LEGEND_ROWS.map((row) => (
          <li key={row.className} className="intensity-legend__row">
            <span className={`intensity-legend__dot ${row.className}`} aria-hidden="true" />
            <span className="intensity-legend__label">{row.label}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function HomeOverlay({ estimate }: { estimate: VibrationEstimate | null }) {
  return (
    <div className="map-overlay home-overlay" role="group" aria-label="自宅拠点の推定振動表示">
      <TextLines lines={homeOverlayLines(estimate)} />
    </div>
  );
}

export function MapCallout({ event, location }: { event: EarthquakeEvent | null; location: ResolvedLocation | null }) {
  return (
    <div className={["map-overlay", "map-callout", !event && "is-empty"].filter(Boolean).join(" ")}>
      <TextLines lines={calloutLines(event, location)} />
    </div>
  );
}
