// What the panel's status item says and shows: the monitoring state in its
// tooltip, an icon that changes when the connection is lost and while a
// tsunami bulletin or a fresh strong earthquake is in force, and the mute.
// Pure.

import { DOMESTIC_FRESHNESS_MS } from "../alerting/alertJudgment";
import type { StatusItemIcon, StatusItemView } from "../bridge/statusItem";
import { formatClockTime } from "../model/format";
import { intensityLabel, tsunamiGradeLabel } from "../model/labels";
import {
  compareIntensity,
  isActiveTsunamiGrade,
  type EarthquakeEvent,
  type EarthquakeFeedStatus,
  type Hypocenter,
  type IntensityLevel,
  type IsoInstant,
  type MonitorStatus,
  type TsunamiStatus,
} from "../model/records";

export const STATUS_ITEM_TITLE = "Tremora";

/** An earthquake this strong counts while it is as fresh as one the alerts still announce. */
export const STRONG_EARTHQUAKE_SHOWN_MS = DOMESTIC_FRESHNESS_MS;

export interface StatusItemInputs {
  status: Pick<MonitorStatus, "dataFetchStatus">;
  feedStatus: Pick<EarthquakeFeedStatus, "webSocketStatus">;
  tsunami: Pick<TsunamiStatus, "isActive" | "grade"> | null;
  /** Newest first. */
  earthquakes: readonly (Pick<EarthquakeEvent, "maxIntensity" | "occurredAt"> & {
    hypocenter: Pick<Hypocenter, "name"> | null;
  })[];
  strongThreshold: IntensityLevel;
  mutedUntil: IsoInstant | null;
  hideOnClose: boolean;
  nowMs: number;
}

export interface StatusItemOutcome {
  view: StatusItemView;
  /** When the view changes by the clock alone (a strong earthquake stops being fresh); null: never. */
  changesAtMs: number | null;
}

type Connection = "connected" | "waiting" | "reconnecting" | "error";

const CONNECTION_TEXT: Readonly<Record<Connection, string>> = {
  connected: "接続中",
  waiting: "接続待ち",
  reconnecting: "再接続中",
  error: "接続エラー",
};

function connectionOf(inputs: StatusItemInputs): Connection {
  if (inputs.status.dataFetchStatus === "error") return "error";
  const socket = inputs.feedStatus.webSocketStatus;
  if (socket === "connected") return "connected";
  if (socket === "reconnecting" || socket === "error") return "reconnecting";
  return "waiting";
}

/** The newest earthquake at or above the threshold that is still fresh, and until when. */
function freshStrongEarthquake(inputs: StatusItemInputs) {
  for (const event of inputs.earthquakes) {
    const occurred = event.occurredAt === null ? NaN : Date.parse(event.occurredAt);
    if (!Number.isFinite(occurred) || compareIntensity(event.maxIntensity, inputs.strongThreshold) < 0) continue;
    const until = occurred + STRONG_EARTHQUAKE_SHOWN_MS;
    if (inputs.nowMs < until) return { event, until };
  }
  return null;
}

export function statusItemView(inputs: StatusItemInputs): StatusItemOutcome {
  const connection = connectionOf(inputs);
  const lines = [CONNECTION_TEXT[connection]];
  const tsunami = inputs.tsunami;
  const tsunamiInForce = tsunami !== null && tsunami.isActive && isActiveTsunamiGrade(tsunami.grade);
  if (tsunamiInForce) lines.push(`${tsunamiGradeLabel(tsunami.grade)} 発表中`);
  const strong = freshStrongEarthquake(inputs);
  if (strong) {
    const place = strong.event.hypocenter?.name?.trim();
    lines.push([intensityLabel(strong.event.maxIntensity), place].filter(Boolean).join(" "));
  }
  const muted = inputs.mutedUntil !== null;
  if (muted) lines.push(`通知停止中（${formatClockTime(inputs.mutedUntil)}まで）`);

  let icon: StatusItemIcon = "normal";
  if (tsunamiInForce || strong) icon = "alert";
  else if (connection === "reconnecting" || connection === "error") icon = "offline";
  return {
    view: { title: STATUS_ITEM_TITLE, body: lines.join("\n"), icon, muted, hideOnClose: inputs.hideOnClose },
    changesAtMs: strong ? strong.until : null,
  };
}

/** The one desktop notification the first hide brings. */
export const HIDDEN_NOTICE = Object.freeze({
  title: "Tremora は監視を続けています",
  body: "ウィンドウはパネルの通知領域（トレイ）のアイコンに隠れました。アイコンのメニューから「表示」で戻し、「終了」で終了します。",
});
