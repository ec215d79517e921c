// Hands the engine client to the screens. The page provides its one client; tests
// provide a client over the in-memory shell, so no module needs to be mocked.
import { createContext, useContext, type ReactNode } from "react";
import type { EngineClient } from "./client";

const EngineContext = createContext<EngineClient | null>(null);

export function EngineProvider({
  client,
  children,
}: {
  client: EngineClient;
  children: ReactNode;
}) {
  return <EngineContext.Provider value={client}>{children}</EngineContext.Provider>;
}

export function useEngine(): EngineClient {
  const client = useContext(EngineContext);
  if (!client) throw new Error("useEngine outside EngineProvider");
  return client;
}
