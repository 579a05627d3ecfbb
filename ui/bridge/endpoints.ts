// Where the outside services live. The host injects its command-line settings
// as `__TREMORA_ENDPOINTS__` before any page script runs; a page served without
// the host (browser tests) is given the same object by its harness.

export interface ServiceEndpoints {
  /** REST base; the history lives at `${p2pquakeApi}/v2/history`. */
  p2pquakeApi: string;
  /** Full WebSocket URL of the realtime stream. */
  p2pquakeWs: string;
  /** USGS base; the summary feed lives under `/earthquakes/feed/v1.0/summary/`. */
  usgs: string;
  /** Nominatim-compatible base; searches go to `${geocoder}/search`. */
  geocoder: string;
  /** Leaflet tile URL template. */
  tiles: string;
}

export const DEFAULT_ENDPOINTS: Readonly<ServiceEndpoints> = Object.freeze({
  p2pquakeApi: "https://api.p2pquake.net",
  p2pquakeWs: "wss://api.p2pquake.net/v2/ws",
  usgs: "https://earthquake.usgs.gov",
  geocoder: "https://nominatim.openstreetmap.org",
  tiles: "https://{s}.basemaps.cartocdn.com/dark_all/{z}/{x}/{y}{r}.png",
});

declare global {
  interface Window {
    __TREMORA_ENDPOINTS__?: Partial<ServiceEndpoints>;
  }
}

function stripTrailingSlash(url: string): string {
  return url.replace(/\/+$/, "");
}

/** Reads the injected settings, falling back per key to the public services. */
export function readServiceEndpoints(source: unknown = globalThis.window?.__TREMORA_ENDPOINTS__): ServiceEndpoints {
  const given = typeof source === "object" && source !== null ? (source as Record<string, unknown>) : {};
  const pick = (key: keyof ServiceEndpoints): string => {
    const value = given[key];
    return typeof value === "string" && value.trim() !== "" ? value.trim() : DEFAULT_ENDPOINTS[key];
  };
  return {
    p2pquakeApi: stripTrailingSlash(pick("p2pquakeApi")),
    p2pquakeWs: pick("p2pquakeWs"),
    usgs: stripTrailingSlash(pick("usgs")),
    geocoder: stripTrailingSlash(pick("geocoder")),
    tiles: pick("tiles"),
  };
}

let cached: ServiceEndpoints | null = null;

/** The page's endpoints, read once (they cannot change while the page runs). */
export function serviceEndpoints(): ServiceEndpoints {
  cached ??= readServiceEndpoints();
  return cached;
}
