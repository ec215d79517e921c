// The interface's states: the splash while starting, the engine-down screen, or the
// running frame inside the router.
import { Outlet, RouterProvider, createBrowserRouter } from "react-router-dom";
import type { EngineClient } from "../engine/client";
import { EngineProvider } from "../engine/EngineProvider";
import { AppProvider, useApp } from "./AppContext";
import { EngineDown } from "./EngineDown";
import { Frame } from "./Frame";
import { NavProvider } from "./NavContext";
import { Splash } from "./Splash";

function Phase() {
  const app = useApp();
  if (app.phase === "splash") return <Splash steps={app.steps} />;
  if (app.phase === "down") return <EngineDown onRetry={app.retry} detail={app.engineError} />;
  return <Frame />;
}

// Navigation state (tabs, history) lives for the page's lifetime, across engine restarts.
function Root() {
  return (
    <NavProvider>
      <Phase />
      <Outlet />
    </NavProvider>
  );
}

const router = createBrowserRouter([{ path: "*", element: <Root /> }]);

export function App({ engine }: { engine: EngineClient }) {
  return (
    <EngineProvider client={engine}>
      <AppProvider>
        <RouterProvider router={router} />
      </AppProvider>
    </EngineProvider>
  );
}
