// The route tests an outside harness starts through the host's scenario
// variable: they feed records or raw service items into the earthquake feed
// as if the socket had delivered them, listen on the page's observer hooks,
// and write what they saw to the test log.

import type { NotificationHistoryEntry } from "../alerting/notificationHistory";
import type { P2PQuakeItem } from "../feeds/p2pquakeNormalize";
import { resolveEpicenter } from "../geo/epicenter";
import type { EarthquakeEvent } from "../model/records";
import type { NotificationSettings } from "../settings/settings";
import type { RealtimeLogRecord } from "../logging/realtimeLog";
import {
  REALTIME_ROUTE_ID,
  USERQUAKE_IDS,
  USERQUAKE_MARK,
  USERQUAKE_STARTED_KEY,
  YAMANASHI_DICTIONARY_ID,
  YAMANASHI_FOLLOWUP_ID,
  countHistoryEntries,
  placementLine,
  realtimeRouteItem,
  soundGuardLines,
  userquakeDetectionItem,
  userquakeEvaluationItem,
  userquakeReportItem,
  yamanashiFollowup,
  yamanashiInitial,
  yamanashiWithoutCoordinates,
  type ScenarioLine,
  type ServiceItem,
} from "./scenarioRecords";
import { writeTestLogRecord } from "../logging/testLog";

export const STARTUP_SCENARIO_NAMES = [
  "tsunami-sound-guards",
  "realtime-route",
  "p2p-userquake-route",
  "yamanashi-followup",
] as const;
export type StartupScenarioName = (typeof STARTUP_SCENARIO_NAMES)[number];

export interface ScenarioDependencies {
  injectTestEarthquakeEvents(records: readonly EarthquakeEvent[]): void;
  injectTestP2PQuakeItems(items: readonly P2PQuakeItem[]): void;
  select(id: string): void;
  /** The controller's history as it is when a step runs. */
  history(): readonly NotificationHistoryEntry[];
  /** Resolves once the deliveries dispatched so far are in the history. */
  settled?: () => Promise<void>;
  /** The stored notification settings. */
  notificationSettings(): NotificationSettings;
  write?: (record: ScenarioLine) => void;
  now?: () => number;
}

type Filter = (record: RealtimeLogRecord) => boolean;
type ObserverHook = "__TREMORA_REALTIME_LOG__" | "__TREMORA_NOTIFICATION_JUDGMENT__";
const REALTIME_LOG: ObserverHook = "__TREMORA_REALTIME_LOG__";
const JUDGMENT: ObserverHook = "__TREMORA_NOTIFICATION_JUDGMENT__";
type Step = readonly [atMs: number, run: () => void];

// A summary waits for the announcements still playing, but not forever.
const SETTLE_LIMIT_MS = 30_000;

const USERQUAKE_CODES: ReadonlySet<unknown> = new Set([561, 9611, 551]);

const isMarker = (value: unknown): boolean => value === REALTIME_ROUTE_ID;
const namesUserquake = (record: RealtimeLogRecord): boolean =>
  typeof record.trackingKey === "string" && record.trackingKey.includes(USERQUAKE_MARK);

function nested(item: ServiceItem, ...path: (string | number)[]): unknown {
  let value: unknown = item;
  for (const key of path) {
    if (value === null || typeof value !== "object") return undefined;
    value = (value as Record<string | number, unknown>)[key];
  }
  return value;
}

export class StartupScenarios {
  private readonly deps: ScenarioDependencies;
  private readonly write: (record: ScenarioLine) => void;
  private readonly now: () => number;
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();
  /** Bumped by cancel(): hooks left in place stop writing. */
  private run = 0;

  constructor(deps: ScenarioDependencies) {
    this.deps = deps;
    this.write = deps.write ?? writeTestLogRecord;
    this.now = deps.now ?? Date.now;
  }

  /** Starts the named scenario; any other name does nothing and returns false. */
  start(name: string): boolean {
    switch (name) {
      case "tsunami-sound-guards":
        for (const line of soundGuardLines(this.deps.notificationSettings(), this.now())) this.write(line);
        return true;
      case "realtime-route":
        this.realtimeRoute();
        return true;
      case "p2p-userquake-route":
        this.userquakeRoute();
        return true;
      case "yamanashi-followup":
        this.yamanashiFollowup();
        return true;
      default:
        return false;
    }
  }

  /** Drops the pending steps; hooks already replaced stay, but write nothing more. */
  cancel(): void {
    this.run += 1;
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
  }

  // -------------------------------------------------------------------------
  // Plumbing

  private schedule(steps: readonly Step[]): void {
    for (const [atMs, run] of steps) {
      const timer = setTimeout(() => {
        this.timers.delete(timer);
        run();
      }, atMs);
      this.timers.add(timer);
    }
  }

  /**
   * A summary step: it counts history entries, and an entry is written only when its alarm and
   * speech have ended, so the step first waits for the deliveries in flight.
   */
  private summary(write: () => void): () => void {
    const run = this.run;
    return () => {
      const settled = this.deps.settled?.() ?? Promise.resolve();
      let timer: ReturnType<typeof setTimeout> | undefined;
      const limit = new Promise<void>((resolve) => (timer = setTimeout(resolve, SETTLE_LIMIT_MS)));
      void Promise.race([settled, limit]).then(() => {
        clearTimeout(timer);
        if (run === this.run) write();
      });
    };
  }

  /** Writes only while the scenario that made it has not been cancelled. */
  private writer(scenario: StartupScenarioName): (step: string, fields?: ScenarioLine) => void {
    const run = this.run;
    return (step, fields = {}) => {
      if (run === this.run) this.write({ scenario, step, ...fields });
    };
  }

  /** Replaces one of the page's observer hooks; returns what puts the earlier one back. */
  private watch(hook: ObserverHook, filter: Filter, forward: (record: RealtimeLogRecord) => void): () => void {
    const previous = globalThis[hook];
    globalThis[hook] = (record: RealtimeLogRecord) => {
      previous?.(record);
      if (filter(record)) forward(record);
    };
    return () => {
      globalThis[hook] = previous;
    };
  }

  private inject(item: ServiceItem): void {
    this.deps.injectTestP2PQuakeItems([item as P2PQuakeItem]);
  }

  // -------------------------------------------------------------------------
  // Scenarios

  private realtimeRoute(): void {
    const t0 = this.now();
    const line = this.writer("realtime-route");
    let dispatched = 0;
    const about: Filter = (r) => isMarker(r.eventId) || isMarker(r.trackingKey);
    const restoreLog = this.watch(
      REALTIME_LOG,
      (r) => about(r) || isMarker(r.issueEventId) || isMarker(r.id),
      (r) => line(typeof r.stage === "string" ? r.stage : "realtime-log", r),
    );
    const restoreJudgments = this.watch(JUDGMENT, about, (r) => {
      if (r.stage === "dispatch" && typeof r.dispatchedCount === "number") dispatched += r.dispatchedCount;
      line("realtime-notification-judgment", r);
    });
    const injectStep = (step: "initial" | "followup") => () => {
      const item = realtimeRouteItem(step, t0, this.now());
      this.inject(item);
      this.deps.select(REALTIME_ROUTE_ID);
      line(`realtime-route-${step}-injected`, {
        eventId: nested(item, "issue", "eventId"),
        code: item.code,
        serial: nested(item, "issue", "serial"),
        maxScale: nested(item, "areas", 0, "scaleTo"),
        magnitude: nested(item, "earthquake", "hypocenter", "magnitude"),
      });
    };
    this.schedule([
      [1500, injectStep("initial")],
      [4500, injectStep("followup")],
      [
        8000,
        this.summary(() => {
          const count = countHistoryEntries(this.deps.history(), [REALTIME_ROUTE_ID], REALTIME_ROUTE_ID);
          line("realtime-route-summary", {
            stage: "realtime-route-summary",
            notificationJudgmentDispatchCount: dispatched,
            notificationCount: count,
            doubleNotification: count > 1,
          });
          restoreLog();
          restoreJudgments();
        }),
      ],
    ]);
  }

  private userquakeRoute(): void {
    const t0 = this.now();
    const line = this.writer("p2p-userquake-route");
    let dispatched = 0;
    const restoreLog = this.watch(
      REALTIME_LOG,
      (r) => namesUserquake(r) || USERQUAKE_CODES.has(r.code),
      (r) => line(typeof r.stage === "string" ? r.stage : "p2p-userquake-realtime-log", r),
    );
    const restoreJudgments = this.watch(
      JUDGMENT,
      (r) => namesUserquake(r) || (r.code !== 551 && USERQUAKE_CODES.has(r.code)),
      (r) => {
        if (r.stage === "dispatch" && typeof r.dispatchedCount === "number") dispatched += r.dispatchedCount;
        line("p2p-userquake-notification-judgment", r);
      },
    );
    this.schedule([
      [
        1500,
        () => {
          this.inject(userquakeDetectionItem(t0));
          line("p2p-userquake-561-injected", { code: 561, area: 250 });
        },
      ],
      [
        3000,
        () => {
          this.inject(userquakeEvaluationItem(t0, this.now()));
          this.deps.select(USERQUAKE_IDS.evaluation);
          line("p2p-userquake-9611-injected", { code: 9611, count: 5, confidence: 0.98052 });
        },
      ],
      [
        5000,
        () => {
          this.inject(userquakeReportItem(t0, this.now()));
          line("p2p-userquake-551-injected", { code: 551, mergedWithinMs: 300000 });
        },
      ],
      [
        8000,
        this.summary(() => {
          // The JMA report that joins the detection is announced as a report; only a second
          // peer notice would be a double.
          const isPeerNotice = (entry: NotificationHistoryEntry) => entry.dedupeKey.startsWith(`${USERQUAKE_MARK}:`);
          const history = this.deps.history();
          const count = countHistoryEntries(
            history.filter(isPeerNotice),
            [USERQUAKE_IDS.evaluation, USERQUAKE_IDS.report],
            USERQUAKE_MARK,
          );
          const reports = history.filter(
            (entry) =>
              !isPeerNotice(entry) && entry.type === "earthquake" && entry.relatedEventId === USERQUAKE_IDS.evaluation,
          ).length;
          line("p2p-userquake-summary", {
            stage: "p2p-userquake-summary",
            notificationJudgmentDispatchCount: dispatched,
            notificationCount: count,
            doubleNotification: count > 1,
            reportNotificationCount: reports,
            testStartedKey: USERQUAKE_STARTED_KEY,
          });
          restoreLog();
          restoreJudgments();
        }),
      ],
    ]);
  }

  private yamanashiFollowup(): void {
    const t0 = this.now();
    const line = this.writer("yamanashi-followup");
    const restoreJudgments = this.watch(
      JUDGMENT,
      (r) => r.trackingKey === YAMANASHI_FOLLOWUP_ID || r.trackingKey === YAMANASHI_DICTIONARY_ID,
      (r) => line("notification-judgment", r),
    );
    const injectStep = (step: string, build: (nowMs: number) => EarthquakeEvent) => () => {
      const event = build(this.now());
      this.deps.injectTestEarthquakeEvents([event]);
      this.deps.select(event.id);
      line(step, placementLine(event, resolveEpicenter(event)));
    };
    this.schedule([
      [1500, injectStep("initial-unknown", (now) => yamanashiInitial(t0, now))],
      [5500, injectStep("followup-hypocenter", (now) => yamanashiFollowup(t0, now))],
      [9500, injectStep("dictionary-fallback", yamanashiWithoutCoordinates)],
      [
        13500,
        this.summary(() => {
          const history = this.deps.history();
          const followup = countHistoryEntries(history, [YAMANASHI_FOLLOWUP_ID], YAMANASHI_FOLLOWUP_ID);
          line("notification-summary", {
            followupNotificationCount: followup,
            dictionaryNotificationCount: countHistoryEntries(
              history,
              [YAMANASHI_DICTIONARY_ID],
              YAMANASHI_DICTIONARY_ID,
            ),
            followupDoubleNotification: followup > 1,
          });
          restoreJudgments();
        }),
      ],
    ]);
  }
}
