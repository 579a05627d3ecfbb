// The tsunami bulletin request: the P2PQuake history filtered to code 552.
// Its own error kind and messages, and no logging: the feed shows failures
// through its status record.

import { serviceEndpoints } from "../bridge/endpoints";
import { requestJson } from "./jsonRequest";
import { historyRequestParams, historyRequestUrl, type P2PQuakeClientErrorKind } from "./p2pquakeTransport";
import { TSUNAMI_CODE } from "./tsunamiNormalize";

// @option items per request; the newest bulletin is always among them.
export const TSUNAMI_ITEMS_PER_REQUEST = 20;

export const TSUNAMI_NETWORK_MESSAGE = "津波情報の取得元に接続できません";
export const TSUNAMI_JSON_MESSAGE = "P2P津波情報 APIのJSON解析に失敗しました";
export const TSUNAMI_SHAPE_MESSAGE = "P2P津波情報 APIのレスポンス形式が想定外です";

export class TsunamiClientError extends Error {
  readonly kind: P2PQuakeClientErrorKind;
  /** The HTTP status, for kind "http". */
  readonly status?: number;

  constructor(message: string, kind: P2PQuakeClientErrorKind, status?: number) {
    super(message);
    this.name = "TsunamiClientError";
    this.kind = kind;
    this.status = status;
  }
}

/** A 429 says the service's per-address allowance is spent; the message says so. */
export function tsunamiHttpMessage(status: number): string {
  return `P2P津波情報 APIがHTTP ${status}を返しました${status === 429 ? "（レート制限の可能性）" : ""}`;
}

export interface TsunamiHistoryRequest {
  limit?: number;
  signal?: AbortSignal;
  /** REST base; defaults to the page's P2PQuake endpoint. */
  apiBase?: string;
  fetch?: typeof fetch;
}

/** Recent tsunami items; a cancelled request rejects with the cancellation itself. */
export async function fetchTsunamiHistory(request: TsunamiHistoryRequest = {}): Promise<unknown[]> {
  const params = historyRequestParams({ codes: [TSUNAMI_CODE], limit: request.limit ?? TSUNAMI_ITEMS_PER_REQUEST });
  const url = historyRequestUrl(request.apiBase ?? serviceEndpoints().p2pquakeApi, params);
  const value = await requestJson(url, request.fetch ?? globalThis.fetch, request.signal, {
    network: () => new TsunamiClientError(TSUNAMI_NETWORK_MESSAGE, "network"),
    http: (status) => new TsunamiClientError(tsunamiHttpMessage(status), "http", status),
    json: () => new TsunamiClientError(TSUNAMI_JSON_MESSAGE, "json"),
  });
  if (!Array.isArray(value)) throw new TsunamiClientError(TSUNAMI_SHAPE_MESSAGE, "shape");
  return value;
}
