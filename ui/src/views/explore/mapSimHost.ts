// Where the Map's simulation runs: a worker when the page can start one, else the page
// itself (tests, a worker that fails to load), behind the same two calls.
import { createSimRunner, type SimIn, type SimOut } from "./mapSim";

export interface SimHost {
  send(msg: SimIn): void;
  close(): void;
}

function inPage(onMessage: (msg: SimOut) => void): SimHost {
  let open = true;
  const runner = createSimRunner((msg) => {
    if (open) onMessage(msg);
  });
  return {
    // Answers arrive later, as they would from a worker.
    send: (msg) => void Promise.resolve().then(() => open && runner.receive(msg)),
    close: () => {
      open = false;
      runner.receive({ kind: "stop" });
    },
  };
}

export function startSimHost(onMessage: (msg: SimOut) => void): SimHost {
  if (typeof Worker === "undefined") return inPage(onMessage);
  let worker: Worker | null = null;
  let fallback: SimHost | null = null;
  // The graph last sent, replayed in the page if the worker cannot start.
  let lastInit: SimIn | null = null;
  try {
    worker = new Worker(new URL("./mapSim.worker.ts", import.meta.url), { type: "module" });
    worker.onmessage = (e: MessageEvent<SimOut>) => onMessage(e.data);
    worker.onerror = (e) => {
      console.warn("[ui] map simulation runs in the page:", e.message);
      worker?.terminate();
      worker = null;
      fallback = inPage(onMessage);
      if (lastInit) fallback.send(lastInit);
    };
  } catch (e) {
    console.warn("[ui] map simulation runs in the page:", e);
    return inPage(onMessage);
  }
  return {
    send(msg) {
      if (msg.kind === "init") lastInit = msg;
      if (fallback) fallback.send(msg);
      else worker?.postMessage(msg);
    },
    close() {
      worker?.terminate();
      fallback?.close();
    },
  };
}
