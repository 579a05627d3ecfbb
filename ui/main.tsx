import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./screens/styles.css";
import { App } from "./screens/App";
import { readStartupTestScenario } from "./testing/testLog";

const container = document.getElementById("root");
if (!container) throw new Error("index.html has no #root element");

createRoot(container).render(
  <StrictMode>
    <App />
  </StrictMode>,
);

// Start-up diagnostic: proves the packaged page ran and the host bridge answers.
// Serialised, because the native console prints objects as "[object Object]".
void readStartupTestScenario().then((scenario) => {
  console.info("[startup-test]", JSON.stringify({ stage: "page-started", scenario }));
});
