// Types of the fake USGS feed service in usgsServer.mjs.

export const USGS_SUMMARY_PATH: string;

export interface FakeUsgsRequest {
  /** "summary" for the real-time summary path, "other" for anything else. */
  kind: "summary" | "other";
  method: string | undefined;
  path: string;
  url: string;
  status: number;
  /** Summary only: the answer was parked by `hold`. */
  held?: boolean;
  receivedAt: string;
}

export interface FakeUsgsServer {
  readonly port: number;
  /** e.g. http://127.0.0.1:PORT, the value of the `usgs` endpoint. */
  readonly baseUrl: string;
  readonly requests: readonly FakeUsgsRequest[];
  /** Answers with a recorded feed from tests/fixtures/usgs, byte for byte. */
  serveFixture(fileName: string): void;
  setFeed(value: unknown): void;
  /** Answers with any text (malformed on purpose). */
  setRawBody(text: string): void;
  /** The summary answers `status` with `body` for the next `times` requests, or until reset. */
  fail(failure?: { status?: number; times?: number; body?: string }): void;
  resetFailures(): void;
  /** Leaves summary requests unanswered until `release`, which answers them with the feed as it is then. */
  hold(): void;
  release(): number;
  waitForRequest(
    predicate?: (request: FakeUsgsRequest) => boolean,
    options?: { fromIndex?: number; timeoutMs?: number },
  ): Promise<FakeUsgsRequest>;
  close(): Promise<void>;
}

/** `feed`: a fixture file name, or a value served as JSON. Without one the feed is empty. */
export function startFakeUsgsServer(options?: { port?: number; feed?: unknown }): Promise<FakeUsgsServer>;

export function readUsgsFixtureText(fileName: string): string;

export function loadUsgsFixture<T = unknown>(fileName: string): T;
