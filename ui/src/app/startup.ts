// The start-up sequence behind the splash: reach the engine, make sure a first space
// exists, load the active space's status. Step states are reported as they change.
import type { EngineClient } from "../engine/client";
import type { SpaceEntry, SpaceStatus } from "../engine/types";

export type StepId = "connect" | "load" | "setup";
export type StepState = "pending" | "active" | "done";
export type Steps = Record<StepId, StepState>;

/** The splash's steps in their order. */
export const STEP_ORDER: StepId[] = ["connect", "load", "setup"];

export function initialSteps(): Steps {
  return { connect: "active", load: "pending", setup: "pending" };
}

/** Marks a step done; the first pending step in order becomes active. */
export function markDone(steps: Steps, id: StepId): Steps {
  const next: Steps = { ...steps, [id]: "done" };
  if (!STEP_ORDER.some((s) => next[s] === "active")) {
    const pending = STEP_ORDER.find((s) => next[s] === "pending");
    if (pending) next[pending] = "active";
  }
  return next;
}

export type StartupResult =
  | {
      ok: true;
      spaces: SpaceEntry[];
      activeSpaceId: string | null;
      status: SpaceStatus | null;
      createdIdentity: boolean;
    }
  | { ok: false; error: string };

type Client = Pick<EngineClient, "listSpaces" | "bootstrapIdentity" | "getStatus">;

export async function runStartup(
  client: Client,
  onSteps: (steps: Steps) => void,
  log: (line: string) => void = (line) => console.warn(line),
): Promise<StartupResult> {
  let steps = initialSteps();
  const done = (id: StepId) => {
    steps = markDone(steps, id);
    onSteps(steps);
  };
  onSteps(steps);
  try {
    let spaces = await client.listSpaces();
    done("connect");

    let createdIdentity = false;
    if (spaces.length === 0) {
      try {
        const boot = await client.bootstrapIdentity();
        createdIdentity = boot?.created === true;
      } catch (e) {
        log(`[ui] identity space bootstrap failed: ${(e as Error).message}`);
      }
      spaces = await client.listSpaces();
    }
    done("setup");

    const active = spaces.find((s) => s.is_active) ?? null;
    let status: SpaceStatus | null = null;
    if (active) {
      // The engine answered already; a status it cannot give (an older engine, a
      // damaged space) leaves the header without a count rather than the whole
      // interface behind the engine-down screen.
      try {
        status = await client.getStatus(active.space_id);
      } catch (e) {
        log(`[ui] space status failed: ${(e as Error).message}`);
      }
    }
    done("load");
    return {
      ok: true,
      spaces,
      activeSpaceId: active ? active.space_id : null,
      status,
      createdIdentity,
    };
  } catch (e) {
    return { ok: false, error: (e as Error).message };
  }
}
