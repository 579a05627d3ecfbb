// When the earthquake feed talks to the service, and how much: history pages,
// reconciliation, retries, the request budget, and the socket's health rules.
// Pure: every instant comes in as an argument.

import { parseInstant, type EarthquakeEvent } from "../model/records";
import { EARTHQUAKE_LIST_CAP, isBarePeerRecord } from "./mergeEvents";
import { parseJapanTime, type P2PQuakeItem } from "./p2pquakeNormalize";

// @option the history is read again this long after the last refill, socket up or not.
export const RECONCILE_PERIOD_MS = 60_000;
// @option a live JMA report is in the history about half a second later; read it then.
export const AFTER_LIVE_REPORT_MS = 5_000;
// @option a failed refill is retried after 15 s, doubling per consecutive failure…
export const RETRY_BASE_MS = 15_000;
// @option …up to this ceiling.
export const RETRY_MAX_MS = 300_000;
// @option a 429 means the minute's allowance is spent: wait at least a whole minute.
export const RATE_LIMITED_RETRY_MS = 60_000;
// @option history requests in any rolling minute (the service allows 60 per address).
export const REQUESTS_PER_MINUTE = 20;
export const REQUEST_WINDOW_MS = 60_000;
// @option the first page of a refill; it is all a refill reads on a normal day.
export const FIRST_PAGE_LIMIT = 20;
// @option later pages, read only when the first holds nothing already read.
export const LATER_PAGE_LIMIT = 100;
// @option pages per refill at most (20 + 4 × 100 items).
export const MAX_PAGES_PER_REFILL = 5;
// @option a socket with no frame for this long is dead (the service sends a 555 every few minutes).
export const SOCKET_SILENCE_LIMIT_MS = 600_000;
// @option a connection must stay up this long (or deliver a frame) before the reconnect delay starts again at 3 s.
export const STABLE_CONNECTION_MS = 30_000;

/** Delay before retrying after the n-th consecutive failed refill. */
export function refillRetryDelayMs(consecutiveFailures: number, httpStatus?: number): number {
  const doubled = RETRY_BASE_MS * 2 ** Math.max(0, Math.min(consecutiveFailures, 16) - 1);
  const delay = Math.min(doubled, RETRY_MAX_MS);
  return httpStatus === 429 ? Math.max(delay, RATE_LIMITED_RETRY_MS) : delay;
}

/** The request of page `index` (0 is the newest). */
export function historyPage(index: number): { limit: number; offset: number | null } {
  if (index === 0) return { limit: FIRST_PAGE_LIMIT, offset: null };
  return { limit: LATER_PAGE_LIMIT, offset: FIRST_PAGE_LIMIT + (index - 1) * LATER_PAGE_LIMIT };
}

/** A JMA report relayed live (earthquake information or an EEW): the history should show it soon. */
export function isLiveJmaReport(item: P2PQuakeItem): boolean {
  return item.code === 551 || item.code === 556;
}

function itemMs(item: P2PQuakeItem): number | null {
  return parseInstant(parseJapanTime(typeof item.time === "string" ? item.time : null));
}

function listInstantMs(event: EarthquakeEvent): number | null {
  return parseInstant(event.announcedAt ?? event.updatedAt ?? event.occurredAt);
}

export interface PageReading {
  /** The page just read and its index. */
  page: readonly P2PQuakeItem[];
  index: number;
  /** Ids of items read by earlier complete refills. */
  knownIds: ReadonlySet<unknown>;
  /** The list as it would be with everything read so far. */
  list: readonly EarthquakeEvent[];
}

/**
 * Whether a refill has read far enough: the history ran out, the page reached
 * an item already read, the list is full of records newer than anything
 * further back, or the page cap is reached.
 */
export function hasReadEnough({ page, index, knownIds, list }: PageReading): boolean {
  if (page.length < historyPage(index).limit) return true;
  if (page.some((item) => knownIds.has(item.id))) return true;
  if (index + 1 >= MAX_PAGES_PER_REFILL) return true;
  const capped = list.filter((event) => !isBarePeerRecord(event));
  if (capped.length < EARTHQUAKE_LIST_CAP) return false;
  // The service lists newest first: the page's last item is the newest of everything further back.
  const olderMs = itemMs(page[page.length - 1]);
  const oldestListedMs = listInstantMs(capped[capped.length - 1]);
  return olderMs !== null && oldestListedMs !== null && olderMs < oldestListedMs;
}

/** At most `limit` requests in any rolling window. */
export class RequestBudget {
  private sent: number[] = [];

  constructor(
    private readonly limit: number = REQUESTS_PER_MINUTE,
    private readonly windowMs: number = REQUEST_WINDOW_MS,
  ) {}

  /** Spends one request now when the window has room. */
  take(nowMs: number): boolean {
    this.sent = this.sent.filter((at) => nowMs - at < this.windowMs);
    if (this.sent.length >= this.limit) return false;
    this.sent.push(nowMs);
    return true;
  }
}
