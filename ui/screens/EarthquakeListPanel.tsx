import { useRef, type KeyboardEvent } from "react";
import { SeverityBadge } from "../components/badges";
import { resolveEpicenter } from "../geo/epicenter";
import { coordinateLabel, formatClockTime, formatDepth, formatMagnitude, formatMonthDay } from "../model/format";
import { alertKindShortLabel, intensityLabel, intensitySeverity } from "../model/labels";
import type { EarthquakeEvent } from "../model/records";
import { PanelFrame } from "../components/PanelFrame";
import { useWholeRows } from "./useWholeRows";

export interface EarthquakeListPanelProps {
  earthquakes: readonly EarthquakeEvent[];
  selectedEarthquakeId: string | null;
  onSelectEarthquake: (id: string) => void;
}

const COLUMN_HEADS = ["種別", "日付", "発生時刻", "震源地", "北緯", "東経", "M", "深さ", "最大震度"];

// A repeated id from the service must not collide as a React key.
function rowKeys(earthquakes: readonly EarthquakeEvent[]): string[] {
  const seen = new Map<string, number>();
  return earthquakes.map((event) => {
    const count = seen.get(event.id) ?? 0;
    seen.set(event.id, count + 1);
    return count === 0 ? event.id : `${event.id}#${count}`;
  });
}

export function EarthquakeListPanel({
  earthquakes,
  selectedEarthquakeId,
  onSelectEarthquake,
}: EarthquakeListPanelProps) {
  const keys = rowKeys(earthquakes);
  const scrollRef = useRef<HTMLDivElement>(null);
  useWholeRows(scrollRef, earthquakes.length);
  const selectOnKey = (event: KeyboardEvent<HTMLTableRowElement>, id: string) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    // Space would otherwise scroll the page.
    event.preventDefault();
    onSelectEarthquake(id);
  };
  return (
    <PanelFrame title="最新地震情報（過去地震情報）" number="2" accent="blue" className="area-latest">
      <div className="earthquake-list">
        <div className="earthquake-list__scroll" ref={scrollRef}>
          <table className="earthquake-table">
            <thead>
              <tr>
                {COLUMN_HEADS.map((head) => (
                  <th key={head} scope="col">
                    {head}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {earthquakes.length === 0 ? (
                <tr className="earthquake-table__empty">
                  <td colSpan={COLUMN_HEADS.length}>確定済みまたは履歴扱いの地震情報がありません</td>
                </tr>
              ) : (
                earthquakes.map((event, index) => {
                  const time = event.displayOccurredAt ?? event.occurredAt;
                  const location = resolveEpicenter(event);
                  return (
                    <tr
                      key={keys[index]}
                      className={
                        event.id === selectedEarthquakeId
                          ? "earthquake-table__row is-selected"
                          : "earthquake-table__row"
                      }
                      tabIndex={0}
                      onClick={() => onSelectEarthquake(event.id)}
                      onKeyDown={(keyEvent) => selectOnKey(keyEvent, event.id)}
                    >
                      <td>{alertKindShortLabel(event)}</td>
                      <td>{formatMonthDay(time)}</td>
                      <td>{formatClockTime(time)}</td>
                      <td className="earthquake-table__place">{event.hypocenter?.name}</td>
                      <td>{coordinateLabel(location, "N")}</td>
                      <td>{coordinateLabel(location, "E")}</td>
                      <td>{formatMagnitude(event.magnitude)}</td>
                      <td>{formatDepth(event.depthKm)}</td>
                      <td>
                        <SeverityBadge
                          tone={intensitySeverity(event.maxIntensity)}
                          label={intensityLabel(event.maxIntensity)}
                          compact
                        />
                      </td>
                    </tr>
                  );
                })
              )}
            </tbody>
          </table>
        </div>
        <p className="earthquake-list__note">* は震源地名からの推定座標</p>
        <button type="button" className="earthquake-list__count">
          表示中 {earthquakes.length} 件
        </button>
      </div>
    </PanelFrame>
  );
}
