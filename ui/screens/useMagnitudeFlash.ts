import { useEffect, useRef, useState } from "react";
import type { EarthquakeEvent } from "../model/records";
import { INITIAL_FLASH_MEMORY, MAGNITUDE_FLASH_MS, magnitudeFlashStep } from "./magnitudeFlash";

export interface MagnitudeFlash {
  flashing: boolean;
  /** Changes with every flash, so a flash during a flash restarts the animation. */
  flashCount: number;
}

export function useMagnitudeFlash(shown: readonly EarthquakeEvent[]): MagnitudeFlash {
  const memory = useRef(INITIAL_FLASH_MEMORY);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [flash, setFlash] = useState<MagnitudeFlash>({ flashing: false, flashCount: 0 });

  useEffect(
    function checkTopForLargeEarthquake() {
      const step = magnitudeFlashStep(memory.current, shown);
      memory.current = step.memory;
      if (!step.flash) return;
      if (timer.current !== null) clearTimeout(timer.current);
      setFlash((current) => ({ flashing: true, flashCount: current.flashCount + 1 }));
      timer.current = setTimeout(() => {
        timer.current = null;
        setFlash((current) => ({ ...current, flashing: false }));
      }, MAGNITUDE_FLASH_MS);
    },
    [shown],
  );

  useEffect(function cancelFlashOnUnmount() {
    return function cancelFlashTimer() {
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = null;
    };
  }, []);

  return flash;
}
