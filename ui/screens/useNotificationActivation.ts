import { useEffect, useRef, useState } from "react";
import { onNotificationActivated } from "../bridge/notificationActivation";
import type { EarthquakeEvent, TsunamiStatus } from "../model/records";
import { activationTarget, type ActivationTarget } from "./notificationActivation";
import { writeDiagnostic } from "../logging/diagnosticLog";

export interface NotificationActivationOwners {
  /** The list as shown, which the selection is made from. */
  earthquakes: readonly EarthquakeEvent[];
  selectedId: string | null;
  tsunami: TsunamiStatus | null;
  selectEarthquake: (id: string) => void;
  showTsunami: () => void;
}

interface Activation {
  eventId: string | null;
  target: ActivationTarget["kind"];
}

/**
 * When the user activates one of the page's desktop notifications, selects the
 * earthquake it announced or opens the tsunami detail window for its bulletin.
 */
export function useNotificationActivation(owners: NotificationActivationOwners): void {
  // Read when the activation arrives, not when the listener was added.
  const current = useRef(owners);
  current.current = owners;
  const [activation, setActivation] = useState<Activation | null>(null);

  useEffect(function listenForActivations() {
    return onNotificationActivated((eventId) => {
      const { earthquakes, tsunami, selectEarthquake, showTsunami } = current.current;
      const target = activationTarget(eventId, earthquakes, tsunami?.id ?? null);
      if (target.kind === "earthquake") selectEarthquake(target.id);
      else if (target.kind === "tsunami") showTsunami();
      // A new object each time: the same notification activated twice is noted twice.
      setActivation({ eventId, target: target.kind });
    });
  }, []);

  // Noted after the commit, with the selection the detail panel now shows.
  const noted = useRef<Activation | null>(null);
  const { selectedId } = owners;
  useEffect(
    function noteActivation() {
      if (activation === null || activation === noted.current) return;
      noted.current = activation;
      writeDiagnostic("info", "[notification]", { stage: "activated", ...activation, selectedId });
    },
    [activation, selectedId],
  );
}
