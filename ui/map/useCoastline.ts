// The packaged GSI coastline, fetched and decoded once for the page: the main
// map's base layer, its warned coasts and every opening of the tsunami detail
// window share one copy through `CoastlineContext`.

import { createContext, useContext, useEffect, useState } from "react";
import type { CoastlineCollection } from "./coastLines";
import { decodeCoastline, PACKED_COASTLINE_PATH } from "./coastlinePack";
import { writeDiagnostic } from "../logging/diagnosticLog";

export interface CoastlineLoad {
  /** Null while loading and after a failure. */
  collection: CoastlineCollection | null;
  failed: boolean;
}

/** Reads the packaged file from the page's own origin; rejects with the reason it is unusable. */
export async function fetchCoastline(): Promise<CoastlineCollection> {
  const response = await fetch(PACKED_COASTLINE_PATH);
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return decodeCoastline(await response.arrayBuffer());
}

/** One load shared by every map that asks; a failed load is tried again by the next map that mounts. */
export class CoastlineSource {
  private loading: Promise<CoastlineCollection> | null = null;

  load(): Promise<CoastlineCollection> {
    if (this.loading === null) {
      const loading = fetchCoastline();
      this.loading = loading;
      loading.catch(() => {
        if (this.loading === loading) this.loading = null;
      });
    }
    return this.loading;
  }
}

/** The root provides the page's one source; without it each map loads its own. */
export const CoastlineContext = createContext<CoastlineSource | null>(null);

export function useCoastline(): CoastlineLoad {
  const shared = useContext(CoastlineContext);
  const [own] = useState(() => (shared ? null : new CoastlineSource()));
  const source = shared ?? own!;
  const [load, setLoad] = useState<CoastlineLoad>({ collection: null, failed: false });
  useEffect(
    function loadCoastline() {
      let wanted = true;
      source.load().then(
        (collection) => {
          if (wanted) setLoad({ collection, failed: false });
        },
        (error: unknown) => {
          // The map went away (or React remounted it): nobody is waiting.
          if (!wanted) return;
          writeDiagnostic("warn", "[tsunami-coastline]", { message: "failed to load the GSI coastline", error });
          setLoad({ collection: null, failed: true });
        },
      );
      return function forgetCoastlineLoad() {
        wanted = false;
      };
    },
    [source],
  );
  return load;
}
