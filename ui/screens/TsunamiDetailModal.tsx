import "leaflet/dist/leaflet.css";
import { CircleMarker, MapContainer, Tooltip } from "react-leaflet";
import { BasemapLayer, CoastlineBaseLayer } from "../map/Basemap";
import { useCoastline } from "../map/useCoastline";
import { formatDateTime } from "../model/format";
import { areaNamesOrUnknown, tsunamiGradeLabel } from "../model/labels";
import type { TsunamiFeedStatus, TsunamiStatus } from "../model/records";
import { JMA_MAP_URL } from "./officialInfo";
import { anchorPixelRadius, TSUNAMI_AREA_COLORS, tsunamiAreaColor, tsunamiAreaMarkers } from "./tsunamiDisplay";
import "./tsunamiPanels.css";

export interface TsunamiDetailModalProps {
  tsunami: TsunamiStatus;
  feedStatus: TsunamiFeedStatus | null;
  disclaimerText: string;
  onClose: () => void;
}

export const TSUNAMI_AREA_MAP_OPTIONS = Object.freeze({
  center: [36.2, 137.8] as [number, number],
  zoom: 4,
  minZoom: 3,
  maxZoom: 7,
});

const LEGEND = [
  { label: "注意報", color: TSUNAMI_AREA_COLORS.tsunami_advisory },
  { label: "警報", color: TSUNAMI_AREA_COLORS.tsunami_warning },
  { label: "大津波警報", color: TSUNAMI_AREA_COLORS.major_tsunami_warning },
] as const;

// Tiles may fail here as on the main map; the main map already says so.
function ignoreTileError(): void {}

function TsunamiAreaMap({ tsunami }: { tsunami: TsunamiStatus }) {
  const markers = tsunamiAreaMarkers(tsunami);
  // Japan's outline, so the warned areas have a coast to sit on when no tile answers.
  const coastline = useCoastline();
  return (
    <div className="tsunami-area-map map-frame" role="region" aria-label="津波対象地域マップ">
      <MapContainer
        className="tsunami-area-map__leaflet"
        center={TSUNAMI_AREA_MAP_OPTIONS.center}
        zoom={TSUNAMI_AREA_MAP_OPTIONS.zoom}
        minZoom={TSUNAMI_AREA_MAP_OPTIONS.minZoom}
        maxZoom={TSUNAMI_AREA_MAP_OPTIONS.maxZoom}
        zoomControl={false}
        attributionControl={false}
        worldCopyJump={false}
      >
        {coastline.collection && <CoastlineBaseLayer collection={coastline.collection} characterStyle="black" />}
        <BasemapLayer onTileError={ignoreTileError} />
        {markers.map((marker) => {
          const color = tsunamiAreaColor(marker.grade);
          return (
            <CircleMarker
              key={marker.id}
              center={[marker.latitude, marker.longitude]}
              radius={anchorPixelRadius(marker.radiusM)}
              pathOptions={{ color, fillColor: color, fillOpacity: 0.32, opacity: 0.9, weight: 2 }}
            >
              <Tooltip>{marker.label}</Tooltip>
            </CircleMarker>
          );
        })}
      </MapContainer>
      <ul className="tsunami-area-map__legend" aria-label="凡例">
        {LEGEND.map((item) => (
          <li key={item.label}>
            <span className="tsunami-area-map__swatch" style={{ background: item.color }} aria-hidden="true" />
            {item.label}
          </li>
        ))}
      </ul>
      {markers.length === 0 && <p className="tsunami-area-map__note">対象地域不明</p>}
    </div>
  );
}

function DetailRow({ label, value, wide = false }: { label: string; value: string; wide?: boolean }) {
  return (
    <div className={wide ? "tsunami-detail-list__item is-wide" : "tsunami-detail-list__item"}>
      <dt>{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}

/** The bulletin's details over a dimmed screen; the root decides when it is open. */
export function TsunamiDetailModal({ tsunami, feedStatus, disclaimerText, onClose }: TsunamiDetailModalProps) {
  const first = tsunami.targetAreas?.[0];
  return (
    <div
      className="tsunami-detail-modal"
      role="dialog"
      aria-modal="true"
      aria-label="津波詳細情報"
      // Focus starts on the close button, so Escape reaches here as users expect of a dialog.
      onKeyDown={(event) => {
        if (event.key === "Escape") onClose();
      }}
    >
      <div className={`tsunami-detail-modal__panel tsunami-detail-modal__panel--${tsunami.grade} dark-surface`}>
        <header className="tsunami-detail-modal__header">
          <div>
            <p className="tsunami-detail-modal__caption">津波詳細情報</p>
            <h2 className="tsunami-detail-modal__title">{tsunami.headline}</h2>
          </div>
          <button
            type="button"
            className="tsunami-detail-modal__close"
            aria-label="津波詳細を閉じる"
            onClick={onClose}
            autoFocus
          >
            閉じる
          </button>
        </header>
        <div className="tsunami-detail-modal__body">
          <TsunamiAreaMap tsunami={tsunami} />
          <div className="tsunami-detail-modal__facts">
            <dl className="tsunami-detail-list">
              <DetailRow label="状態" value={tsunamiGradeLabel(tsunami.grade)} />
              <DetailRow label="対象地域" value={areaNamesOrUnknown(tsunami.targetAreas)} />
              <DetailRow label="第1波到達予想" value={first?.firstWaveEta ?? "不明"} />
              <DetailRow label="最大波予想" value={first?.maxHeightText ?? "不明"} />
              <DetailRow label="発表時刻" value={formatDateTime(tsunami.announcedAt)} />
              <DetailRow label="取得元" value={feedStatus?.sourceLabel || "津波情報"} />
              <DetailRow label="付加文" value={tsunami.summaryText} wide />
            </dl>
            <p className="tsunami-detail-modal__disclaimer">{disclaimerText}</p>
            <a
              className="tsunami-detail-modal__official"
              href={`${JMA_MAP_URL}#contents=tsunami`}
              target="_blank"
              rel="noopener noreferrer"
            >
              公式情報を確認
            </a>
          </div>
        </div>
      </div>
    </div>
  );
}
