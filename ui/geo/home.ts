// The user's home point: built from the drawer's form, or found by address
// search against a Nominatim-compatible service.

import { serviceEndpoints } from "../bridge/endpoints";

export interface HomeLocation {
  /** "user-home" from the form; "home" for a stored record that had none. */
  id: string;
  label: string;
  address: string | null;
  /** Degrees north, −90 to 90 when built from the form. */
  latitude: number;
  /** Degrees east, −180 to 180 when built from the form. */
  longitude: number;
}

export interface GeocodeResult {
  displayName: string;
  latitude: number;
  longitude: number;
}

// A plain decimal, optionally with an exponent. Number() alone would also take
// hex ("0x1f") and read a blank text as 0.
const DECIMAL_TEXT = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

/** A whole text read as a decimal number, blanks around it ignored; NaN otherwise. */
export function parseDecimalText(text: unknown): number {
  if (typeof text !== "string") return Number.NaN;
  const trimmed = text.trim();
  return DECIMAL_TEXT.test(trimmed) ? Number(trimmed) : Number.NaN;
}

function trimmedOrNull(text: unknown): string | null {
  if (typeof text !== "string") return null;
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}

/** The form's home point, or null when either coordinate is not a valid number. */
export function buildHomeLocation(
  label: string,
  address: string,
  latitudeText: string,
  longitudeText: string,
): HomeLocation | null {
  const latitude = parseDecimalText(latitudeText);
  const longitude = parseDecimalText(longitudeText);
  if (!Number.isFinite(latitude) || !Number.isFinite(longitude)) return null;
  if (latitude < -90 || latitude > 90 || longitude < -180 || longitude > 180) return null;
  return {
    id: "user-home",
    label: trimmedOrNull(label) ?? "Home",
    address: trimmedOrNull(address),
    latitude,
    longitude,
  };
}

// @option timeoutMs: Number = 10000 — the search is aborted after this long.
export const GEOCODE_TIMEOUT_MS = 10_000;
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
      console.warn(`[geocoding] Nominatim returned ${response.status}`);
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
    console.warn(`[geocoding] ${failureMessage(error)}`);
    return null;
  } finally {
    clearTimeout(timer);
    options.signal?.removeEventListener("abort", forwardCancel);
  }
}
