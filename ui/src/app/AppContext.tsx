// The application context shared by all screens: spaces, the active space and its
// status, the refresh counter, the interface state (splash, engine down, running), the
// dialogs' openers and the crystallize toast.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { useEngine } from "../engine/EngineProvider";
import type { Identity, SpaceEntry, SpaceStatus } from "../engine/types";
import type { CaptureRequest } from "./dialogs/capture/request";
import { EVENTS, dispatch, on } from "./events";
import { initialSteps, runStartup, type Steps } from "./startup";
import { headOf, startPeriodicSync } from "./sync";

/** How often the head is looked at for writes made elsewhere (AI tools, other windows). */
export const HEAD_POLL_MS = 5_000;

export type Phase = "splash" | "down" | "running";
export type DialogId =
  | "search"
  | "capture"
  | "newProject"
  | "newLens"
  | "connect"
  | "packs"
  | "keys"
  | "newSpace"
  | "language"
  /** The connection dialog in first-run mode, after the language picker. */
  | "connectFirst"
  /** The first-run setup form (the Inbox's first-run row). */
  | "setup";

export interface Toast {
  id: number;
  type: string;
  label: string;
  /** A notice in place of the crystallize line: what was done, in the reader's words. */
  text?: string;
  /** Takes the change back; false when that did not work. */
  undo?: () => Promise<boolean>;
}

export interface AppContextValue {
  phase: Phase;
  steps: Steps;
  engineError: string | null;
  spaces: SpaceEntry[];
  activeSpaceId: string | null;
  status: SpaceStatus | null;
  identity: Identity | null;
  refresh: number;
  /** The highest commit count seen for the active space (the "assets" counter). */
  inventory: number;
  breadcrumb: string | null;
  dialog: DialogId | null;
  /** What the capture dialog was opened with; changes of `captureSeq` open it afresh. */
  capture: CaptureRequest;
  captureSeq: number;
  toasts: Toast[];
  insideShell: boolean;

  retry(): void;
  switchSpace(spaceId: string): Promise<void>;
  refreshSpaces(): Promise<void>;
  reloadStatus(fresh?: boolean): Promise<void>;
  bumpRefresh(): void;
  setBreadcrumb(name: string | null): void;
  openDialog(id: DialogId): void;
  /** Opens the capture dialog for a host entity, a type or a thought to continue. */
  openCapture(request?: CaptureRequest): void;
  closeDialog(): void;
  crystallize(type: string, label: string, selector?: string): void;
  /** Shows a notice, with Undo when `undo` is given; it stays longer then. */
  notify(text: string, undo?: () => Promise<boolean>): void;
  dismissToast(id: number): void;
}

const Ctx = createContext<AppContextValue | null>(null);

export function useApp(): AppContextValue {
  const value = useContext(Ctx);
  if (!value) throw new Error("useApp outside AppProvider");
  return value;
}

const TOAST_MS = 2200;
const UNDO_TOAST_MS = 8000;
const OUTLINE_MS = 200;

export function AppProvider({ children }: { children: ReactNode }) {
  const engine = useEngine();
  const [phase, setPhase] = useState<Phase>("splash");
  const [steps, setSteps] = useState<Steps>(initialSteps);
  const [engineError, setEngineError] = useState<string | null>(null);
  const [spaces, setSpaces] = useState<SpaceEntry[]>([]);
  const [activeSpaceId, setActiveSpaceId] = useState<string | null>(null);
  const [status, setStatus] = useState<SpaceStatus | null>(null);
  const [identity, setIdentity] = useState<Identity | null>(null);
  const [refresh, setRefresh] = useState(0);
  const [inventory, setInventory] = useState(0);
  const [breadcrumb, setBreadcrumb] = useState<string | null>(null);
  const [dialog, setDialog] = useState<DialogId | null>(null);
  const [toasts, setToasts] = useState<Toast[]>([]);
  const [capture, setCapture] = useState<{ request: CaptureRequest; seq: number }>({
    request: {},
    seq: 0,
  });
  const attempt = useRef(0);
  const toastId = useRef(0);

  const start = useCallback(() => {
    const mine = ++attempt.current;
    setPhase("splash");
    setSteps(initialSteps());
    engine.clearCache();
    void runStartup(engine, (s) => mine === attempt.current && setSteps(s)).then((result) => {
      if (mine !== attempt.current) return;
      if (result.ok) {
        setSpaces(result.spaces);
        setActiveSpaceId(result.activeSpaceId);
        setStatus(result.status);
        setEngineError(null);
        engine.getIdentity().then(setIdentity, () => setIdentity(null));
      } else {
        setEngineError(result.error);
      }
      requestAnimationFrame(() => {
        if (mine !== attempt.current) return;
        setPhase(result.ok ? "running" : "down");
        setRefresh((n) => n + 1);
        if (result.ok && result.createdIdentity) setDialog("language");
      });
    });
  }, [engine]);

  useEffect(() => {
    start();
    const off = engine.onEvent("sidecar-down", () => {
      attempt.current++;
      engine.clearCache();
      setEngineError(null);
      setPhase("down");
    });
    return off;
  }, [engine, start]);

  // The assets counter keeps the highest commit count seen for the active space.
  useEffect(() => setInventory(0), [activeSpaceId]);
  useEffect(() => {
    const n = status?.commit_count;
    if (typeof n === "number") setInventory((prev) => Math.max(prev, n));
  }, [status]);

  /** Reads the active space's status again; `fresh` skips the read cache. */
  const reloadStatus = useCallback(
    async (fresh = false) => {
      const id = engine.activeSpaceHint;
      if (!id) return;
      try {
        const s = await engine.getStatus(id, { fresh });
        if (engine.activeSpaceHint === id) setStatus(s);
      } catch (e) {
        console.warn(`[ui] space status failed: ${(e as Error).message}`);
      }
    },
    [engine],
  );

  const refreshSpaces = useCallback(async () => {
    try {
      const list = await engine.listSpaces();
      setSpaces(list);
      const active = list.find((s) => s.is_active);
      setActiveSpaceId(active ? active.space_id : null);
      if (active) await reloadStatus();
      else setStatus(null);
    } catch (e) {
      console.warn(`[ui] listing spaces failed: ${(e as Error).message}`);
    }
  }, [engine, reloadStatus]);

  const switchSpace = useCallback(
    async (spaceId: string) => {
      try {
        await engine.setActiveSpace(spaceId);
        setActiveSpaceId(spaceId);
        setSpaces((list) => list.map((s) => ({ ...s, is_active: s.space_id === spaceId })));
        setStatus(null);
        await reloadStatus();
        setRefresh((n) => n + 1);
      } catch (e) {
        console.warn(`[ui] switching space failed: ${(e as Error).message}`);
      }
    },
    [engine, reloadStatus],
  );

  // The counters follow the space's head: after a capture here, and when anything else
  // (an AI tool, another window) moves the head past the one the shown status was read at,
  // the status is read again, past the read cache, until the two agree.
  const shownHead = useRef<string | null>(null);
  useEffect(() => {
    shownHead.current = status?.head_sha ?? null;
  }, [status]);
  useEffect(() => {
    if (phase !== "running" || !activeSpaceId) return;
    const offCaptured = on(EVENTS.captured, () => void reloadStatus());
    const timer = setInterval(() => {
      void headOf(engine, activeSpaceId).then((head) => {
        if (head && shownHead.current !== null && head !== shownHead.current)
          void reloadStatus(true);
      });
    }, HEAD_POLL_MS);
    return () => {
      offCaptured();
      clearInterval(timer);
    };
  }, [engine, phase, activeSpaceId, reloadStatus]);

  // Periodic sync of the active space while the interface runs.
  useEffect(() => {
    if (phase !== "running" || !activeSpaceId) return;
    return startPeriodicSync(engine, activeSpaceId, () => {
      dispatch(EVENTS.synced, { space: activeSpaceId });
      void reloadStatus();
    });
  }, [engine, phase, activeSpaceId, reloadStatus]);

  const crystallize = useCallback((type: string, label: string, selector?: string) => {
    setInventory((n) => n + 1);
    const id = ++toastId.current;
    setToasts((list) => [...list, { id, type, label }]);
    setTimeout(() => setToasts((list) => list.filter((t) => t.id !== id)), TOAST_MS);
    if (selector) {
      const el = document.querySelector(selector);
      if (el) {
        el.classList.add("zp-outline");
        setTimeout(() => el.classList.remove("zp-outline"), OUTLINE_MS);
      }
    }
  }, []);

  const dismissToast = useCallback(
    (id: number) => setToasts((list) => list.filter((t) => t.id !== id)),
    [],
  );
  const notify = useCallback(
    (text: string, undo?: () => Promise<boolean>) => {
      const id = ++toastId.current;
      setToasts((list) => [...list, { id, type: "", label: "", text, undo }]);
      setTimeout(() => dismissToast(id), undo ? UNDO_TOAST_MS : TOAST_MS);
    },
    [dismissToast],
  );

  const openDialog = useCallback((id: DialogId) => {
    if (id === "capture") setCapture((c) => ({ request: {}, seq: c.seq + 1 }));
    setDialog(id);
  }, []);
  const openCapture = useCallback((request: CaptureRequest = {}) => {
    setCapture((c) => ({ request, seq: c.seq + 1 }));
    setDialog("capture");
  }, []);

  const value = useMemo<AppContextValue>(
    () => ({
      phase,
      steps,
      engineError,
      spaces,
      activeSpaceId,
      status,
      identity,
      refresh,
      inventory,
      breadcrumb,
      dialog,
      capture: capture.request,
      captureSeq: capture.seq,
      toasts,
      insideShell: engine.insideShell,
      retry: start,
      switchSpace,
      refreshSpaces,
      reloadStatus,
      bumpRefresh: () => setRefresh((n) => n + 1),
      setBreadcrumb,
      openDialog,
      openCapture,
      closeDialog: () => setDialog(null),
      crystallize,
      notify,
      dismissToast,
    }),
    [
      engine,
      phase,
      steps,
      engineError,
      spaces,
      activeSpaceId,
      status,
      identity,
      refresh,
      inventory,
      breadcrumb,
      dialog,
      capture,
      toasts,
      start,
      switchSpace,
      refreshSpaces,
      reloadStatus,
      crystallize,
      notify,
      dismissToast,
      openDialog,
      openCapture,
    ],
  );

  return <Ctx.Provider value={value}>{children}</Ctx.Provider>;
}
