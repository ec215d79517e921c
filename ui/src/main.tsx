import { runBoot } from "./boot/boot";
import "./styles/tokens.css";
import "./styles/app.css";
import "./widgets/widgets.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./app/App";
import { createEngineClient } from "./engine/client";
import { detectShell } from "./shell/current";

// Theme and language are fixed before React paints anything.
runBoot(document.documentElement, () => window.localStorage, navigator.language);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App engine={createEngineClient(detectShell())} />
  </StrictMode>,
);
