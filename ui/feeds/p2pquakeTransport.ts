// The two ways raw P2PQuake items enter the page: the REST history and the
// realtime socket. Both stay thin; normalising, merging and reconnecting are
// the earthquake feed's.

import { serviceEndpoints } from "../bridge/endpoints";
import { utcStamp } from "../model/records";
import { readBodyText } from "./jsonRequest";
import type { P2PQuakeItem } from "./p2pquakeNormalize";
import { writeDiagnostic } from "../logging/diagnosticLog";
import { REALTIME_TAG, writeRawCodeRecord } from "../logging/realtimeLog";
import { rawCodeRecord } from "./earthquakeFeedLog";

// @option codes the service accepts on /v2/history.
export const ALLOWED_HISTORY_CODES: readonly number[] = [551, 552, 554, 555, 556, 561, 9611];
// @option codes asked for when none (or none valid) are given.
export const DEFAULT_HISTORY_CODES: readonly number[] = [551, 552, 554, 556];
// @option limit used when the requested one is not an integer in 1…100.
export const DEFAULT_HISTORY_LIMIT = 20;

export type P2PQuakeClientErrorKind = "network" | "http" | "json" | "shape";

export class P2PQuakeClientError extends Error {
  readonly kind: P2PQuakeClientErrorKind;
  readonly status?: number;
  readonly requestUrl?: string;
  readonly responseBody?: string;

  constructor(
    message: string,
    kind: P2PQuakeClientErrorKind,
    details: { status?: number; requestUrl?: string; responseBody?: string } = {},
  ) {
    super(message);
    this.name = "P2PQuakeClientError";
    this.kind = kind;
    this.status = details.status;
    this.requestUrl = details.requestUrl;
    this.responseBody = details.responseBody;
  }
}

export interface HistoryRequestParams {
  codes: number[];
  limit: number;
  offset: number | null;
  rejectedCodes: unknown[];
}

export interface HistoryRequest {
  codes?: readonly unknown[];
  limit?: unknown;
  offset?: unknown;
  signal?: AbortSignal;
  /** REST base; defaults to the page's P2PQuake endpoint. */
  apiBase?: string;
  fetch?: typeof fetch;
  now?: () => number;
}

const ALLOWED_CODE_SET: ReadonlySet<unknown> = new Set(ALLOWED_HISTORY_CODES);

/** Validated parameters, as sent and as logged under `requestParams`. */
export function historyRequestParams(
  request: Pick<HistoryRequest, "codes" | "limit" | "offset">,
): HistoryRequestParams {
  const requested: unknown[] = request.codes ? [...request.codes] : [...DEFAULT_HISTORY_CODES];
  let codes = requested.filter((code): code is number => Number.isInteger(code) && ALLOWED_CODE_SET.has(code));
  const rejectedCodes = requested.filter((code) => !codes.includes(code as number));
  if (codes.length === 0) codes = [...DEFAULT_HISTORY_CODES];
  const { limit, offset } = request;
  return {
    codes,
    limit:
      Number.isInteger(limit) && (limit as number) >= 1 && (limit as number) <= 100
        ? (limit as number)
        : DEFAULT_HISTORY_LIMIT,
    offset: Number.isInteger(offset) && (offset as number) >= 0 ? (offset as number) : null,
    rejectedCodes,
  };
}

export function historyRequestUrl(apiBase: string, params: HistoryRequestParams): string {
  const query = new URLSearchParams();
  for (const code of params.codes) query.append("codes", String(code));
  query.append("limit", String(params.limit));
  if (params.offset !== null) query.append("offset", String(params.offset));
  return `${apiBase.replace(/\/+$/, "")}/v2/history?${query.toString()}`;
}

const NETWORK_MESSAGE = "取得元に接続できません";
const JSON_MESSAGE = "P2P地震情報 APIのJSON解析に失敗しました";
const SHAPE_MESSAGE = "P2P地震情報 APIのレスポンス形式が想定外です";

/** Recent items from the REST history; a cancelled request rejects with the cancellation itself. */
export async function fetchP2PQuakeHistory(request: HistoryRequest = {}): Promise<P2PQuakeItem[]> {
  const params = historyRequestParams(request);
  const requestUrl = historyRequestUrl(request.apiBase ?? serviceEndpoints().p2pquakeApi, params);
  const fetchImpl = request.fetch ?? globalThis.fetch;
  const now = request.now ?? Date.now;
  const signal = request.signal;
  writeDiagnostic("info", "[p2pquake-history-request]", {
    requestUrl,
    requestParams: params,
    occurredAt: utcStamp(now()),
  });

  const networkFailure = (): P2PQuakeClientError => {
    writeDiagnostic("error", "[p2pquake-history-error]", {
      requestUrl,
      status: null,
      responseBody: null,
      requestParams: params,
      occurredAt: utcStamp(now()),
    });
    return new P2PQuakeClientError(NETWORK_MESSAGE, "network", { requestUrl });
  };

  let response: Response;
  let body: string | null;
  try {
    response = await fetchImpl(requestUrl, { signal });
    body = await readBodyText(response);
  } catch (error) {
    if (signal?.aborted) throw error;
    throw networkFailure();
  }

  if (!response.ok) {
    writeDiagnostic("error", "[p2pquake-history-error]", {
      requestUrl,
      status: response.status,
      statusText: response.statusText,
      responseBody: body,
      requestParams: params,
      occurredAt: utcStamp(now()),
    });
    throw new P2PQuakeClientError(`P2P地震情報 APIがHTTP ${response.status}を返しました`, "http", {
      status: response.status,
      requestUrl,
      responseBody: body ?? undefined,
    });
  }

  let value: unknown;
  try {
    if (body === null) throw new Error("response body too large");
    value = JSON.parse(body);
  } catch {
    throw new P2PQuakeClientError(JSON_MESSAGE, "json", { status: response.status, requestUrl });
  }
  if (!Array.isArray(value)) {
    throw new P2PQuakeClientError(SHAPE_MESSAGE, "shape", { status: response.status, requestUrl });
  }
  return value as P2PQuakeItem[];
}

// ---------------------------------------------------------------------------
// Realtime socket

/** The part of the platform WebSocket the client uses (browser or the `ws` package). */
export interface WebSocketLike {
  addEventListener(type: "open" | "close" | "error", listener: () => void): void;
  addEventListener(type: "message", listener: (event: { data: unknown }) => void): void;
  close(): void;
}

export type WebSocketConstructorLike = new (url: string) => WebSocketLike;

export interface P2PQuakeSocketHandlers {
  onOpen(): void;
  /** Any frame at all, before it is read: proof that the link is alive. */
  onFrame?(): void;
  onMessage(item: P2PQuakeItem, receivedAt: string): void;
  onClose(): void;
  onError(message: string): void;
}

export interface P2PQuakeSocketHandle {
  close(): void;
}

export interface P2PQuakeSocketOptions {
  /** Full socket URL; defaults to the page's P2PQuake endpoint. */
  url?: string;
  /** The platform's WebSocket unless given; null means the platform has none. */
  WebSocket?: WebSocketConstructorLike | null;
  now?: () => number;
}

export const WEBSOCKET_UNAVAILABLE_MESSAGE = "この環境ではWebSocketを利用できません";
export const WEBSOCKET_ERROR_MESSAGE = "WebSocket接続エラー";
export const OVERSIZED_FRAME_MESSAGE = "WebSocket受信データが大きすぎるため破棄しました";
// The largest real frame is a detailed JMA report with every intensity station
// of Japan (about 4,400 at some 60 characters each, 250,000 characters); a
// frame eight times that is no bulletin, and reading it would stall the window.
// @option longest WebSocket frame read, in characters (bytes for a binary frame).
export const MAX_FRAME_LENGTH = 2 * 1024 * 1024;
const PARSE_FAILURE_PREFIX = "WebSocket JSON解析失敗: ";
const RECEIVE_FAILURE_MESSAGE = "WebSocket受信に失敗しました";

function messageItems(data: unknown): P2PQuakeItem[] {
  const value: unknown = JSON.parse(typeof data === "string" ? data : String(data));
  if (Array.isArray(value)) {
    return value.filter((element): element is P2PQuakeItem => element !== null && typeof element === "object");
  }
  return value !== null && typeof value === "object" ? [value as P2PQuakeItem] : [];
}

/** Characters of a text frame, bytes of a binary one. */
function frameLength(data: unknown): number {
  if (typeof data === "string") return data.length;
  const sized = data as { byteLength?: unknown; size?: unknown } | null;
  const length = sized?.byteLength ?? sized?.size;
  return typeof length === "number" ? length : 0;
}

function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error && error.message) return error.message;
  return RECEIVE_FAILURE_MESSAGE;
}

const inertHandle: P2PQuakeSocketHandle = Object.freeze({ close() {} });

/** Opens the realtime socket at once; no time-out or reconnection here (the feed's watchdog uses `onFrame`). */
export function openP2PQuakeSocket(
  handlers: P2PQuakeSocketHandlers,
  options: P2PQuakeSocketOptions = {},
): P2PQuakeSocketHandle {
  const Socket =
    options.WebSocket === undefined
      ? (globalThis as { WebSocket?: WebSocketConstructorLike }).WebSocket
      : options.WebSocket;
  if (!Socket) {
    handlers.onError(WEBSOCKET_UNAVAILABLE_MESSAGE);
    return inertHandle;
  }
  const now = options.now ?? Date.now;

  let socket: WebSocketLike;
  try {
    socket = new Socket(options.url ?? serviceEndpoints().p2pquakeWs);
  } catch {
    // A malformed socket URL throws here instead of failing later; no close will follow.
    handlers.onError(WEBSOCKET_ERROR_MESSAGE);
    return inertHandle;
  }

  let closedByOwner = false;
  socket.addEventListener("open", () => handlers.onOpen());
  socket.addEventListener("message", (event) => {
    handlers.onFrame?.();
    const length = frameLength(event.data);
    if (length > MAX_FRAME_LENGTH) {
      writeDiagnostic("warn", REALTIME_TAG, {
        stage: "p2pquake-ws-frame-dropped",
        frameLength: length,
        limit: MAX_FRAME_LENGTH,
        receivedAt: utcStamp(now()),
      });
      handlers.onError(OVERSIZED_FRAME_MESSAGE);
      return;
    }
    try {
      for (const item of messageItems(event.data)) {
        const receivedAt = utcStamp(now());
        writeRawCodeRecord(rawCodeRecord(item, receivedAt));
        handlers.onMessage(item, receivedAt);
      }
    } catch (error) {
      handlers.onError(PARSE_FAILURE_PREFIX + failureText(error));
    }
  });
  socket.addEventListener("error", () => handlers.onError(WEBSOCKET_ERROR_MESSAGE));
  socket.addEventListener("close", () => {
    if (!closedByOwner) handlers.onClose();
  });

  return {
    close() {
      closedByOwner = true;
      socket.close();
    },
  };
}
