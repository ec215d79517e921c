// The page's one engine client.
import { detectShell } from "../shell/current";
import { createEngineClient } from "./client";

export const engine = createEngineClient(detectShell());
