import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./screens/styles.css";
import { App } from "./screens/App";
import { restoreSettings } from "./settings/store";
import { readStartupTestScenario } from "./logging/testLog";
import { SOUND_CHECK_SCENARIO, runSoundCheck } from "./scenarios/soundCheck";
import { readPageRestart } from "./bridge/pageRestart";
import { PageRestartNotice } from "./components/PageRestartNotice";
import { writeDiagnostic } from "./logging/diagnosticLog";

const scriptStartedMs = performance.now();

// Restored once, before the root exists.
const restoredSettings = restoreSettings();

// One request to the host serves both the start-up diagnostic and the root's scenario.
const startupScenario = readStartupTestScenario();

// Start-up diagnostic: proves the packaged page ran and the host bridge answers.
void startupScenario.then((scenario) => {
  writeDiagnostic("info", "[startup-test]", { stage: "page-started", scenario });
  writeDiagnostic("info", "[startup-test]", { stage: "page-timing", ...pageTiming(scriptStartedMs) });
  // Native tests only: sound through the real web view, with no click first.
  if (scenario === SOUND_CHECK_SCENARIO) void runSoundCheck();
});

/** Where start-up went, for the start-up benchmark: milliseconds since the page's time origin. */
function pageTiming(scriptStarted: number) {
  const round = (ms: number | undefined) => (typeof ms === "number" ? Math.round(ms) : null);
  const navigation = performance.getEntriesByType("navigation")[0] as PerformanceNavigationTiming | undefined;
  const bundle = performance.getEntriesByType("resource").find((entry) => entry.name.endsWith(".js")) as
    PerformanceResourceTiming | undefined;
  return {
    timeOriginEpochMs: Math.round(performance.timeOrigin),
    documentResponseEndMs: round(navigation?.responseEnd),
    bundleResponseEndMs: round(bundle?.responseEnd),
    scriptStartedMs: round(scriptStarted),
  };
}

const container = document.getElementById("root");
if (!container) throw new Error("index.html has no #root element");

createRoot(container).render(
  <StrictMode>
    <App restoredSettings={restoredSettings} startupScenario={startupScenario} />
    <PageRestartNotice restart={readPageRestart()} />
  </StrictMode>,
);
