// Types of the fake address search in geocoderServer.mjs.

export interface FakeGeocoderRequest {
  path: string;
  /** The query string as received, without "?". */
  query: string;
  accept: string | null;
  acceptLanguage: string | null;
  receivedAt: string;
}

export interface FakeGeocoderServer {
  /** The value of the `geocoder` endpoint, e.g. http://127.0.0.1:PORT. */
  readonly baseUrl: string;
  readonly requests: readonly FakeGeocoderRequest[];
  /** Answers with a recorded search from tests/fixtures/nominatim, byte for byte. */
  serveFixture(fileName: string): void;
  setAnswer(value: unknown): void;
  /** Answers with any text (malformed on purpose). */
  setRawBody(text: string): void;
  fail(status?: number): void;
  /** Leaves searches unanswered until `release`. */
  hold(): void;
  release(): number;
  close(): Promise<void>;
}

export function startFakeGeocoderServer(options?: { port?: number }): Promise<FakeGeocoderServer>;

export function readNominatimFixtureText(fileName: string): string;
