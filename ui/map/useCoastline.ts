// The packaged GSI coastline, read once per Japanese map panel. The base layer
// and the 3.11 reproduction's coast lines share this one copy.

import { useEffect, useState } from "react";
import { isCoastlineCollection, type CoastlineCollection } from "./coastLines";
import { writeDiagnostic } from "../logging/diagnosticLog";

export const COASTLINE_URL = "/data/japan-coastline-gsi.geojson";

export interface CoastlineLoad {
  /** Null while loading and after a failure. */
  collection: CoastlineCollection | null;
  failed: boolean;
}

/** Reads the packaged file from the page's own origin; rejects with the reason it is unusable. */
export async function fetchCoastline(signal: AbortSignal): Promise<CoastlineCollection> {
  const response = await fetch(COASTLINE_URL, { signal });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const body: unknown = await response.json();
  if (!isCoastlineCollection(body)) throw new Error("not a GeoJSON FeatureCollection");
  return body;
}

export function useCoastline(): CoastlineLoad {
  const [load, setLoad] = useState<CoastlineLoad>({ collection: null, failed: false });
  useEffect(function loadCoastline() {
    const controller = new AbortController();
    fetchCoastline(controller.signal).then(
      (collection) => {
        if (!controller.signal.aborted) setLoad({ collection, failed: false });
      },
      (error: unknown) => {
        // The panel went away (or React remounted it): nobody is waiting.
        if (controller.signal.aborted) return;
        writeDiagnostic("warn", "[tsunami-coastline]", { message: "failed to load GSI coastline GeoJSON", error });
        setLoad({ collection: null, failed: true });
      },
    );
    return function abortCoastlineLoad() {
      controller.abort();
    };
  }, []);
  return load;
}
