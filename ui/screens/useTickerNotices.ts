import { useEffect, useRef, useState } from "react";
import type { TsunamiStatus, WorldEarthquake } from "../model/records";
import { ClearedTsunamiNotice, OverseasNotice } from "./tickerHolds";

/** The just-cleared bulletin the ticker holds; checked on every publication of the feed. */
export function useClearedTsunamiNotice(publishedTsunami: TsunamiStatus | null): TsunamiStatus | null {
  const [cleared, setCleared] = useState<TsunamiStatus | null>(null);
  const notice = useRef<ClearedTsunamiNotice | null>(null);

  useEffect(function createClearedNotice() {
    const created = new ClearedTsunamiNotice(setCleared);
    notice.current = created;
    return function disposeClearedNotice() {
      created.dispose();
      notice.current = null;
    };
  }, []);

  useEffect(
    function takeTsunamiPublication() {
      // Before the feed exists there is no publication to take.
      if (publishedTsunami !== null) notice.current?.published(publishedTsunami);
    },
    [publishedTsunami],
  );

  return cleared;
}

/** The significant overseas earthquake the ticker holds. */
export function useOverseasNotice(latestSignificantEvent: WorldEarthquake | null): WorldEarthquake | null {
  const [shown, setShown] = useState<WorldEarthquake | null>(null);
  const notice = useRef<OverseasNotice<WorldEarthquake> | null>(null);
  const seen = useRef<WorldEarthquake | null | undefined>(undefined);

  useEffect(function createOverseasNotice() {
    const created = new OverseasNotice<WorldEarthquake>(setShown);
    notice.current = created;
    return function disposeOverseasNotice() {
      created.dispose();
      notice.current = null;
      seen.current = undefined;
    };
  }, []);

  useEffect(
    function takeSignificantEventChange() {
      if (seen.current === latestSignificantEvent) return;
      const first = seen.current === undefined;
      seen.current = latestSignificantEvent;
      // The initial null is no change.
      if (first && latestSignificantEvent === null) return;
      notice.current?.changed(latestSignificantEvent);
    },
    [latestSignificantEvent],
  );

  return shown;
}
