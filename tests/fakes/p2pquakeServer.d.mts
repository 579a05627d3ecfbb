// Types of the fake P2PQuake service in p2pquakeServer.mjs.

export interface FakeRequest {
  /** "history" for /v2/history, "websocket" for upgrade attempts, "other" for anything else. */
  kind: "history" | "websocket" | "other";
  method: string | undefined;
  path: string;
  /** Path and query as received. */
  url: string;
  /** Raw query values of a history request. */
  query?: { codes: string[]; limit: string | null; offset: string | null };
  status: number;
  /** History only: the answer was parked by `holdHistory`. */
  held?: boolean;
  /** Socket upgrades only: whether the connection was taken. */
  accepted?: boolean;
  /** Socket upgrades only: taken and closed at once by `flapConnections`. */
  flapped?: boolean;
  receivedAt: string;
}

export interface WaitOptions {
  timeoutMs?: number;
}

export interface FakeP2PQuakeServer {
  readonly port: number;
  /** REST base, e.g. http://127.0.0.1:PORT (history at `${apiBase}/v2/history`). */
  readonly apiBase: string;
  /** Socket URL, e.g. ws://127.0.0.1:PORT/v2/ws. */
  readonly wsUrl: string;
  readonly requests: readonly FakeRequest[];
  /** The stored history, newest first. */
  readonly historyItems: readonly unknown[];
  readonly clientCount: number;
  setHistory(items: readonly unknown[]): void;
  /**
   * Sends one message (an object or an array) to every open, unsilenced socket, `copies` times
   * (default 1, as the service sometimes repeats a frame); returns how many sockets got it.
   */
  push(itemOrItems: unknown, options?: { history?: boolean; copies?: number }): number;
  sendRaw(text: string): number;
  dropConnections(): number;
  /** Open sockets stay open but receive nothing more, as on a silently dead link; returns how many. */
  silenceConnections(): number;
  refuseConnections(): void;
  acceptConnections(): void;
  /** While on, every socket is accepted and then closed at once. */
  flapConnections(on?: boolean): void;
  /** History answers `status` for the next `times` requests, or until reset. */
  failHistory(failure?: { status?: number; times?: number; body?: string }): void;
  resetHistoryFailures(): void;
  /** Leaves history requests unanswered until `releaseHistory`, which answers them from the history then. */
  holdHistory(): void;
  releaseHistory(): number;
  replayHistory(fileName: string): number;
  replayStream(fileName: string, options?: { intervalMs?: number; history?: boolean }): Promise<number>;
  waitForRequest(
    predicate?: (request: FakeRequest) => boolean,
    options?: WaitOptions & { fromIndex?: number },
  ): Promise<FakeRequest>;
  waitForClients(count: number, options?: WaitOptions): Promise<number>;
  close(): Promise<void>;
}

export function startFakeP2PQuakeServer(options?: {
  port?: number;
  history?: readonly unknown[];
  fixturesDir?: string;
}): Promise<FakeP2PQuakeServer>;

export function loadP2PQuakeFixture(fileName: string, fixturesDir?: string): unknown[];

export function newestFirst<T>(items: readonly T[]): T[];
