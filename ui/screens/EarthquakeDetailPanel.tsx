import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import type { ResolvedLocation } from "../geo/epicenter";
import type { HomeLocation } from "../geo/home";
import { estimatedGalText, vibrationLevelText, type VibrationEstimate } from "../geo/vibration";
import { coordinateLabel, formatDateMinute, formatDepth, formatMagnitude, formatMonthDayTime } from "../model/format";
import {
  alertKindLabel,
  areaNamesOrNone,
  feedDeliveryLabel,
  intensityLabel,
  reportLabel,
  tsunamiGradeLabel,
} from "../model/labels";
import type { EarthquakeEvent, TsunamiStatus } from "../model/records";
import { PanelFrame } from "../components/PanelFrame";
import { JMA_MAP_URL } from "./officialInfo";

export interface EarthquakeDetailPanelProps {
  selectedEarthquake: EarthquakeEvent | null;
  /** The selected event's point, resolved once by the root; null when it cannot be placed. */
  selectedLocation: ResolvedLocation | null;
  tsunami: TsunamiStatus | null;
  vibrationEstimate: VibrationEstimate | null;
  homeLocation: HomeLocation | null;
}

type DetailTab = "earthquake" | "tsunami" | "intensity";

const TABS: readonly { id: DetailTab; label: string }[] = [
  { id: "earthquake", label: "地震情報" },
  { id: "tsunami", label: "津波情報" },
  { id: "intensity", label: "推定震度分布" },
];

const ESTIMATE_NOTE = "推定値は実測値と異なる場合があります。";
const UNKNOWN = "不明";
const STACKED = "detail-list__item--stacked";

interface DetailItemProps {
  label: string;
  children: ReactNode;
  className?: string;
  /** The whole value on hover, where a long one is cut to one line. */
  title?: string;
}

function DetailItem({ label, children, className, title }: DetailItemProps) {
  return (
    <div className={className ? `detail-list__item ${className}` : "detail-list__item"}>
      <dt>{label}</dt>
      <dd title={title}>{children}</dd>
    </div>
  );
}

function vibrationLevelValue(estimate: VibrationEstimate): string {
  return vibrationLevelText(estimate).replace(/^Vibration Level: /, "");
}

function EarthquakeTab({
  event,
  location,
  estimate,
  home,
}: {
  event: EarthquakeEvent;
  location: ResolvedLocation | null;
  estimate: VibrationEstimate | null;
  home: HomeLocation | null;
}) {
  const occurred = event.displayOccurredAt ?? event.occurredAt;
  const receivedCode = typeof event.p2pCode === "number" ? ` / code ${event.p2pCode}` : "";
  const isEstimatedPoint = location?.isEstimated === true;
  const occurredText = event.kind === "test" ? formatDateMinute(occurred) : formatMonthDayTime(occurred);
  const reportText = `（${reportLabel(event)}）`;
  const place = event.hypocenter?.name ?? "";
  // One line per fact, time and place two cells wide: the facts a user looks for first
  // (through 津波情報) fit the panel at the smallest window; the home rows may scroll.
  return (
    <dl className="detail-list">
      <DetailItem label="種別">{alertKindLabel(event)}</DetailItem>
      <DetailItem label="受信" title={feedDeliveryLabel(event) + receivedCode}>
        {feedDeliveryLabel(event) + receivedCode}
      </DetailItem>
      <DetailItem label="発生時刻" className="detail-list__pair" title={occurredText + reportText}>
        {occurredText}
        <span className="report-label">{reportText}</span>
      </DetailItem>
      <DetailItem label="震源地" className="detail-list__pair" title={place}>
        {place}
      </DetailItem>
      <DetailItem label="北緯">{coordinateLabel(location, "N")}</DetailItem>
      <DetailItem label="東経">{coordinateLabel(location, "E")}</DetailItem>
      <DetailItem label="マグニチュード">{formatMagnitude(event.magnitude)}</DetailItem>
      <DetailItem label="深さ">{formatDepth(event.depthKm)}</DetailItem>
      <DetailItem label="最大震度">{intensityLabel(event.maxIntensity)}</DetailItem>
      <DetailItem label="津波情報">{tsunamiGradeLabel(event.tsunamiStatus)}</DetailItem>
      {estimate && home && (
        <>
          <DetailItem label="Vibration Level" className={STACKED}>
            {vibrationLevelValue(estimate)}
          </DetailItem>
          <DetailItem label="Estimated Gal" className={STACKED}>{`${estimate.estimatedGal} gal`}</DetailItem>
          <DetailItem label="Distance from Home" className={STACKED}>
            {`${Math.round(estimate.distanceKm)} km`}
          </DetailItem>
          <DetailItem label="Home" className={STACKED} title={home.label}>
            {home.label}
          </DetailItem>
        </>
      )}
      {isEstimatedPoint && (
        <DetailItem label="座標注記" className="detail-list__wide coordinate-estimate-note">
          * は震源地名からの推定座標です。
        </DetailItem>
      )}
    </dl>
  );
}

function TsunamiTab({ tsunami }: { tsunami: TsunamiStatus | null }) {
  if (!tsunami) return <p className="detail-empty">津波情報を受信していません。</p>;
  const first = tsunami.targetAreas?.[0];
  return (
    <dl className="detail-list">
      <DetailItem label="警報種別">{tsunamiGradeLabel(tsunami.grade)}</DetailItem>
      <DetailItem label="対象地域">{areaNamesOrNone(tsunami)}</DetailItem>
      <DetailItem label="第1波到達">{first?.firstWaveEta || UNKNOWN}</DetailItem>
      <DetailItem label="最大波予想">{first?.maxHeightText || UNKNOWN}</DetailItem>
      <DetailItem label="到達地点">{`${first?.arrivalPoint || UNKNOWN} ${first?.arrivalEta ?? ""}`}</DetailItem>
      <DetailItem label="最終更新">{formatMonthDayTime(tsunami.updatedAt)}</DetailItem>
      <DetailItem label="付加文" className="detail-list__wide">
        {tsunami.summaryText}
      </DetailItem>
    </dl>
  );
}

function IntensityTab({ estimate, home }: { estimate: VibrationEstimate | null; home: HomeLocation | null }) {
  if (!estimate || !home) {
    return (
      <div className="intensity-estimate intensity-estimate--empty">
        <strong>拠点設定後に推定表示します</strong>
        <p>設定ドロワーでHomeを設定すると、Vibration Level と Estimated Gal を表示します。</p>
      </div>
    );
  }
  return (
    <div className="intensity-estimate">
      <strong>{vibrationLevelText(estimate)}</strong>
      <p>{estimatedGalText(estimate)}</p>
      <p>{`Distance from Home: ${Math.round(estimate.distanceKm)} km`}</p>
      <p>{`Home: ${home.label}`}</p>
      <small>{ESTIMATE_NOTE}</small>
    </div>
  );
}

export function EarthquakeDetailPanel({
  selectedEarthquake,
  selectedLocation,
  tsunami,
  vibrationEstimate,
  homeLocation,
}: EarthquakeDetailPanelProps) {
  const [tab, setTab] = useState<DetailTab>("earthquake");
  const contentRef = useRef<HTMLDivElement>(null);
  // Known from the box's own scroll events, which also report the browser pulling it back when
  // the content shrinks: asking the box itself would force a layout in the middle of every new
  // item's commit, and most of the time it is already at the top.
  const scrolledDown = useRef(false);
  // Another event or tab opens at its top, not where the last one was scrolled to.
  const shownId = selectedEarthquake?.id ?? null;
  useLayoutEffect(
    function scrollDetailToTop() {
      if (!scrolledDown.current) return;
      scrolledDown.current = false;
      contentRef.current?.scrollTo?.({ top: 0 });
    },
    [shownId, tab],
  );
  const showsHomeRows =
    tab === "earthquake" && selectedEarthquake !== null && vibrationEstimate !== null && homeLocation !== null;
  const officialUrl = `${JMA_MAP_URL}#contents=${tab === "tsunami" ? "tsunami" : "earthquake_map"}`;

  let content: ReactNode;
  if (tab === "tsunami") content = <TsunamiTab tsunami={tsunami} />;
  else if (tab === "intensity") content = <IntensityTab estimate={vibrationEstimate} home={homeLocation} />;
  else if (selectedEarthquake)
    content = (
      <EarthquakeTab
        event={selectedEarthquake}
        location={selectedLocation}
        estimate={vibrationEstimate}
        home={homeLocation}
      />
    );
  else content = <p className="detail-empty">表示できる地震情報がありません。</p>;

  return (
    <PanelFrame title="情報詳細" number="5" accent="purple" className="area-detail">
      <div className="detail-toolbar">
        <div className="detail-tabs" role="tablist" aria-label="詳細情報タブ">
          {TABS.map((entry) => (
            <button
              key={entry.id}
              type="button"
              role="tab"
              className={entry.id === tab ? "detail-tabs__tab is-active" : "detail-tabs__tab"}
              aria-selected={entry.id === tab}
              onClick={() => setTab(entry.id)}
            >
              {entry.label}
            </button>
          ))}
        </div>
        <footer className={showsHomeRows ? "detail-footer has-note" : "detail-footer"}>
          {showsHomeRows && <span className="detail-footer__note">{ESTIMATE_NOTE}</span>}
          <a className="detail-footer__link" href={officialUrl} target="_blank" rel="noreferrer">
            公式情報を確認
          </a>
        </footer>
      </div>
      <div
        className="detail-content"
        role="tabpanel"
        ref={contentRef}
        onScroll={(event) => {
          scrolledDown.current = event.currentTarget.scrollTop > 0;
        }}
      >
        {content}
      </div>
    </PanelFrame>
  );
}
