// Address search against a Nominatim-compatible service: the first hit's
// coordinates for the drawer's home form. Never rejects; every failure is a
// warning and no result.

import { serviceEndpoints } from "../bridge/endpoints";
import { parseDecimalText } from "../geo/home";
import { writeDiagnostic } from "../logging/diagnosticLog";

export interface GeocodeResult {
  displayName: string;
  latitude: number;
  longitude: number;
}

// @option timeoutMs: Number = 10000 — the search is aborted after this long.
export const GEOCODE_TIMEOUT_MS = 10_000;
const GEOCODING_TAG = "[geocoding]";
const GEOCODE_FAILURE_MESSAGE = "住所検索でエラーが発生しました";

export interface GeocodeOptions {
  /** Service base without the "/search" path; defaults to the page's geocoder endpoint. */
  base?: string;
  timeoutMs?: number;
  /** Caller's cancel handle; a cancelled search ends silently with no result. */
  signal?: AbortSignal;
}

/** Builds the search URL: the query keys and their order are fixed. */
export function geocodeSearchUrl(base: string, address: string): string {
  const query = new URLSearchParams([
    ["format", "json"],
    ["q", address],
    ["limit", "1"],
    ["countrycodes", "jp"],
  ]);
  return `${base.replace(/\/+$/, "")}/search?${query.toString()}`;
}

function coordinate(value: unknown): number {
  if (typeof value === "number") return value;
  return parseDecimalText(value);
}

function failureMessage(error: unknown): string {
  const message = typeof error === "object" && error !== null ? (error as { message?: unknown }).message : undefined;
  return typeof message === "string" && message !== "" ? message : GEOCODE_FAILURE_MESSAGE;
}

/** First search hit for the address, or null; never rejects. */
export async function geocodeAddress(address: string, options: GeocodeOptions = {}): Promise<GeocodeResult | null> {
  const trimmed = typeof address === "string" ? address.trim() : "";
  if (trimmed === "") return null;
  if (options.signal?.aborted) return null;

  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), options.timeoutMs ?? GEOCODE_TIMEOUT_MS);
  const forwardCancel = () => controller.abort();
  options.signal?.addEventListener("abort", forwardCancel, { once: true });
  try {
    const base = options.base ?? serviceEndpoints().geocoder;
    const response = await fetch(geocodeSearchUrl(base, trimmed), {
      method: "GET",
      headers: { Accept: "application/json", "Accept-Language": "ja" },
      signal: controller.signal,
    });
    if (!response.ok) {
      writeDiagnostic("warn", GEOCODING_TAG, { message: `Nominatim returned ${response.status}` });
      return null;
    }
    const body: unknown = await response.json();
    if (!Array.isArray(body) || body.length === 0) return null;
    const first: unknown = body[0];
    if (typeof first !== "object" || first === null) return null;
    const hit = first as Record<string, unknown>;
    const latitude = coordinate(hit.lat);
    const longitude = coordinate(hit.lon);
    if (!Number.isFinite(latitude) || !Number.isFinite(longitude)) return null;
    return {
      displayName: typeof hit.display_name === "string" ? hit.display_name : trimmed,
      latitude,
      longitude,
    };
  } catch (error) {
    if (options.signal?.aborted) return null;
    writeDiagnostic("warn", GEOCODING_TAG, { message: failureMessage(error) });
    return null;
  } finally {
    clearTimeout(timer);
    options.signal?.removeEventListener("abort", forwardCancel);
  }
}
