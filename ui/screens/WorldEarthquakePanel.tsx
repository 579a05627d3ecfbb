// The overseas earthquake panel: where the list comes from, the map and a
// compact table of the large overseas earthquakes of the world feed.

import { useMemo } from "react";
import { PanelFrame } from "../components/PanelFrame";
import { WorldMap } from "../map/WorldMap";
import { formatClockTime, formatDepth, formatMagnitude, formatMonthDay } from "../model/format";
import { worldSourceText } from "../model/labels";
import type { WorldEarthquake, WorldFeedStatus } from "../model/records";
import { significantWorldEarthquakes, worldEmptyText } from "./worldDisplay";
import "./worldPanels.css";

export interface WorldEarthquakePanelProps {
  /** The world feed's list, newest first. */
  events: readonly WorldEarthquake[];
  feedStatus: WorldFeedStatus | null;
}

const COLUMNS = ["日付", "発生時刻", "場所", "M", "深さ"] as const;

function SourceRow({ status }: { status: WorldFeedStatus | null }) {
  const error = status?.errorMessage;
  return (
    <p className={`world-source-row world-source-row--${status?.sourceKind ?? "dummy"}`}>
      <span className="world-source-row__source">{worldSourceText(status)}</span>
      {error && (
        <em className="world-source-row__error" title={error}>
          {error}
        </em>
      )}
    </p>
  );
}

export function WorldEarthquakePanel({ events, feedStatus }: WorldEarthquakePanelProps) {
  const significant = useMemo(() => significantWorldEarthquakes(events), [events]);
  const emptyText = worldEmptyText(feedStatus);
  return (
    <PanelFrame title="海外地震情報（USGS）" number="4" accent="yellow" className="area-world">
      <div className="world-panel">
        <SourceRow status={feedStatus} />
        <WorldMap earthquakes={significant} emptyText={emptyText} />
        <div className="world-table__scroll">
          <table className="world-table">
            <thead>
              <tr>
                {COLUMNS.map((column) => (
                  <th key={column} scope="col">
                    {column}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {significant.length === 0 ? (
                <tr className="world-table__empty">
                  <td colSpan={COLUMNS.length}>{emptyText}</td>
                </tr>
              ) : (
                significant.map((quake) => (
                  <tr key={quake.id}>
                    <td>{formatMonthDay(quake.occurredAt)}</td>
                    <td>{formatClockTime(quake.occurredAt)}</td>
                    <td className="world-table__place" title={quake.place}>
                      {quake.place}
                    </td>
                    <td>{formatMagnitude(quake.magnitude)}</td>
                    <td>{formatDepth(quake.depthKm)}</td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
        </div>
      </div>
    </PanelFrame>
  );
}
