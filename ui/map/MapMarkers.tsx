import { useMemo } from "react";
import type { LatLngTuple } from "leaflet";
import { Marker, Popup } from "react-leaflet";
import { resolveMarkerLocation, type ResolvedLocation } from "../geo/epicenter";
import type { HomeLocation } from "../geo/home";
import type { VibrationEstimate } from "../geo/vibration";
import type { EarthquakeEvent } from "../model/records";
import type { ReferenceMarker } from "../demo/demoData";
import { leafletIcon } from "./leafletIcons";
import { describeEarthquakeIcon, describeHomeIcon, describeReferenceIcon } from "./markerIcons";
import { earthquakePopupLines, homePopupLines, referencePopupLines } from "./mapTexts";
import { TextLines } from "./TextLines";
import { useMarkerPulse } from "./useMarkerPulse";

// @option earthquakeZIndexOffset: Number = 600
const EARTHQUAKE_Z_INDEX_OFFSET = 600;
// @option homeZIndexOffset: Number = 700
const HOME_Z_INDEX_OFFSET = 700;
// @option referenceMarkerLimit: Number = 6
const REFERENCE_MARKER_LIMIT = 6;

/** A position that keeps its identity while the coordinates stay, so Leaflet is not touched. */
function usePosition(latitude: number, longitude: number): LatLngTuple {
  return useMemo<LatLngTuple>(() => [latitude, longitude], [latitude, longitude]);
}

export function FocusEarthquakeMarker({ event, location }: { event: EarthquakeEvent; location: ResolvedLocation }) {
  const position = usePosition(location.latitude, location.longitude);
  const isPulsing = useMarkerPulse(event.updatedAt);
  const icon = leafletIcon(
    describeEarthquakeIcon({
      maxIntensity: event.maxIntensity,
      isSelected: true,
      isEstimated: location.isEstimated,
      isPulsing,
    }),
  );
  return (
    <Marker position={position} icon={icon} zIndexOffset={EARTHQUAKE_Z_INDEX_OFFSET}>
      <Popup>
        <div className="map-popup map-popup--earthquake">
          <TextLines lines={earthquakePopupLines(event, location)} />
        </div>
      </Popup>
    </Marker>
  );
}

function ReferenceMarkerLayer({ marker }: { marker: ReferenceMarker }) {
  const location = resolveMarkerLocation(marker);
  const position = usePosition(location.latitude, location.longitude);
  return (
    <Marker position={position} icon={leafletIcon(describeReferenceIcon())}>
      <Popup>
        <div className="map-popup map-popup--reference">
          <TextLines lines={referencePopupLines(marker)} />
        </div>
      </Popup>
    </Marker>
  );
}

export function ReferenceMarkers({ markers }: { markers: readonly ReferenceMarker[] }) {
  return (
    <>
      {markers.slice(0, REFERENCE_MARKER_LIMIT).map((marker) => (
        <ReferenceMarkerLayer key={marker.id} marker={marker} />
      ))}
    </>
  );
}

export function HomeMarker({ home, estimate }: { home: HomeLocation; estimate: VibrationEstimate | null }) {
  const position = usePosition(home.latitude, home.longitude);
  return (
    <Marker position={position} icon={leafletIcon(describeHomeIcon())} zIndexOffset={HOME_Z_INDEX_OFFSET}>
      <Popup>
        <div className="map-popup map-popup--home">
          <TextLines lines={homePopupLines(home, estimate)} />
        </div>
      </Popup>
    </Marker>
  );
}
