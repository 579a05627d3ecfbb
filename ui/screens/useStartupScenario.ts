import { useEffect, useRef } from "react";

/** Starts a named scenario; returns what cancels its pending steps. */
export type StartupScenarioRunner = () => (() => void) | void;

/**
 * Takes the startup scenario once per page and runs it when the answer
 * arrives. The answer comes from the page's one request to the host, shared
 * with the start-up diagnostic line. Unknown names are ignored.
 */
export function useStartupScenario(
  scenario: Promise<string | null> | null,
  runners: Readonly<Record<string, StartupScenarioRunner>>,
): void {
  const taken = useRef(false);
  const mounted = useRef(false);
  const cancel = useRef<(() => void) | null>(null);
  const latestRunners = useRef(runners);
  latestRunners.current = runners;

  useEffect(
    function takeStartupScenario() {
      mounted.current = true;
      if (!taken.current && scenario) {
        taken.current = true;
        // Checked when the answer arrives: the development double mount has remounted by then.
        void scenario.then((name) => {
          if (!mounted.current || name === null) return;
          const runner = Object.prototype.hasOwnProperty.call(latestRunners.current, name)
            ? latestRunners.current[name]
            : undefined;
          cancel.current = runner?.() ?? null;
        });
      }
      return function cancelStartupScenario() {
        mounted.current = false;
        cancel.current?.();
        cancel.current = null;
      };
    },
    [scenario],
  );
}
