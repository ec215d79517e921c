// An in-memory shell: answers `call_sidecar` from a table of engine methods and other
// commands from a table of its own. Used by unit tests and by the browser preview.
import type { Args, Shell } from "./adapter";

export type MethodHandler = (params: Args) => unknown;

export interface FakeShell extends Shell {
  /** Every engine method called, in order, with its params. */
  readonly calls: Array<{ method: string; params: Args }>;
  /** Every shell command invoked, in order. */
  readonly commands: Array<{ command: string; args: Args }>;
  methods: Record<string, MethodHandler>;
  emit(event: string, payload?: unknown): void;
}

export function createFakeShell(
  methods: Record<string, MethodHandler> = {},
  commands: Record<string, (args: Args) => unknown> = {},
  insideShell = false,
): FakeShell {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const shell: FakeShell = {
    insideShell,
    calls: [],
    commands: [],
    methods,
    async invoke<T>(command: string, args: Args = {}): Promise<T> {
      shell.commands.push({ command, args });
      await Promise.resolve();
      if (command === "call_sidecar") {
        const method = String(args.method ?? "");
        const params = (args.params ?? {}) as Args;
        shell.calls.push({ method, params });
        const handler = shell.methods[method];
        if (!handler) throw new Error(`Method not found: ${method}`);
        return (await handler(params)) as T;
      }
      const handler = commands[command];
      if (!handler) throw new Error(`Unknown command: ${command}`);
      return (await handler(args)) as T;
    },
    listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      return () => set.delete(handler);
    },
    emit(event, payload = null) {
      for (const handler of listeners.get(event) ?? []) handler(payload);
    },
  };
  return shell;
}
