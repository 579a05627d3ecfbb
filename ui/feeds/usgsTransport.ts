// The USGS real-time summary request: the earthquakes of M4.5 and above of
// the past day. Its own error kind and messages, and no logging: the world
// feed shows failures through its status record.

import { serviceEndpoints } from "../bridge/endpoints";
import { requestJson } from "./jsonRequest";
import type { P2PQuakeClientErrorKind } from "./p2pquakeTransport";

export const USGS_SUMMARY_PATH = "/earthquakes/feed/v1.0/summary/4.5_day.geojson";

export const USGS_NETWORK_MESSAGE = "USGSに接続できません";
export const USGS_JSON_MESSAGE = "USGS GeoJSON FeedのJSON解析に失敗しました";
export const USGS_SHAPE_MESSAGE = "USGS GeoJSON Feedのレスポンス形式が想定外です";

export function usgsHttpMessage(status: number): string {
  return `USGS GeoJSON FeedがHTTP ${status}を返しました`;
}

export class USGSClientError extends Error {
  readonly kind: P2PQuakeClientErrorKind;
  /** The HTTP status, for kind "http". */
  readonly status?: number;

  constructor(message: string, kind: P2PQuakeClientErrorKind, status?: number) {
    super(message);
    this.name = "USGSClientError";
    this.kind = kind;
    this.status = status;
  }
}

export interface UsgsSummaryRequest {
  /** Service base; defaults to the page's USGS endpoint. */
  base?: string;
  fetch?: typeof fetch;
}

/**
 * The parsed summary: an object whose `features`, when present, is a list.
 * A cancelled request rejects with the cancellation itself.
 */
export async function fetchUsgsSummary(
  signal?: AbortSignal,
  request: UsgsSummaryRequest = {},
): Promise<Record<string, unknown>> {
  const url = `${request.base ?? serviceEndpoints().usgs}${USGS_SUMMARY_PATH}`;
  const value = await requestJson(url, request.fetch ?? globalThis.fetch, signal, {
    network: () => new USGSClientError(USGS_NETWORK_MESSAGE, "network"),
    http: (status) => new USGSClientError(usgsHttpMessage(status), "http", status),
    json: () => new USGSClientError(USGS_JSON_MESSAGE, "json"),
  });
  const isObject = typeof value === "object" && value !== null && !Array.isArray(value);
  if (!isObject) throw new USGSClientError(USGS_SHAPE_MESSAGE, "shape");
  const features = (value as Record<string, unknown>).features;
  if (features !== undefined && !Array.isArray(features)) throw new USGSClientError(USGS_SHAPE_MESSAGE, "shape");
  return value as Record<string, unknown>;
}
