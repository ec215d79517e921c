// Registers the engine with the user's AI tools: what is found on this computer, what is
// connected, and one click to write a tool's MCP config. In first-run mode it greets.
import { useCallback, useEffect, useRef, useState } from "react";
import { useApp } from "../../app/AppContext";
import { useEngine } from "../../engine/EngineProvider";
import { ErrorView } from "../../widgets/ErrorView";
import { Modal } from "../../widgets/Modal";
import "./setup.css";
import {
  connectFailure,
  sortTools,
  toolAction,
  toolInfo,
  toolNote,
  toolRecords,
  type ToolRecord,
} from "./tools";

type Failed = { message: string; retry: () => void };

export function ConnectDialog({ firstRun = false }: { firstRun?: boolean }) {
  const engine = useEngine();
  const app = useApp();
  const [records, setRecords] = useState<ToolRecord[] | null>(null);
  const [connectedHere, setConnectedHere] = useState<string[]>([]);
  const [pending, setPending] = useState<string | null>(null);
  const [failed, setFailed] = useState<Failed | null>(null);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const detect = useCallback(async () => {
    setFailed(null);
    try {
      const answer = await engine.detectTools();
      if (alive.current) setRecords(sortTools(toolRecords(answer)));
    } catch (e) {
      if (alive.current) setFailed({ message: (e as Error).message, retry: () => void detect() });
    }
  }, [engine]);

  useEffect(() => void detect(), [detect]);

  async function connect(id: string) {
    setFailed(null);
    setPending(id);
    try {
      const answer = await engine.connectTool(id);
      const refused = connectFailure(answer);
      if (refused) throw new Error(refused);
      if (!alive.current) return;
      setConnectedHere((list) => (list.includes(id) ? list : [...list, id]));
      await detect();
    } catch (e) {
      if (alive.current)
        setFailed({ message: (e as Error).message, retry: () => void connect(id) });
    } finally {
      if (alive.current) setPending(null);
    }
  }

  const found = (records ?? []).filter((r) => r.installed);
  const others = (records ?? []).filter((r) => !r.installed);
  const row = (r: ToolRecord) => {
    const info = toolInfo(r.tool_name);
    const here = connectedHere.includes(r.tool_name);
    const action = toolAction(r, here);
    const note = toolNote(r, here);
    return (
      <li
        key={r.tool_name}
        className={`zp-tool${r.installed ? "" : " is-dim"}`}
        data-testid={`tool-${r.tool_name}`}
      >
        <span className="zp-tool-mark" aria-hidden="true">
          {info.mark}
        </span>
        <span className="zp-tool-text">
          <strong>{info.label}</strong>
          <small>
            {info.tagline}
            {note === "cli" && " · CLI — set up outside the app"}
            {note === "stale" && (
              <span className="zp-error-text">
                {" · Stale config — points to a zephol binary that's gone"}
              </span>
            )}
          </small>
        </span>
        <span className="zp-tool-action">
          {action.kind === "terminal" && <span className="zp-muted">Set up in your terminal</span>}
          {action.kind === "written" && (
            <span className="zp-tool-written">
              <span aria-hidden="true">↻</span> Config written — please restart {info.label}
            </span>
          )}
          {action.kind === "connected" && (
            <span className="zp-tool-ok">
              <span aria-hidden="true">✓</span> Connected
            </span>
          )}
          {action.kind === "connect" && (
            <button
              type="button"
              className={`zp-btn${action.stale ? " zp-btn-danger-outline" : ""}`}
              disabled={pending !== null}
              onClick={() => void connect(r.tool_name)}
              data-testid={`connect-${r.tool_name}`}
            >
              {pending === r.tool_name ? "…" : action.stale ? "Reconnect" : "Connect"}
            </button>
          )}
        </span>
      </li>
    );
  };

  const busy = pending !== null;
  return (
    <Modal
      label={firstRun ? "Open your history to your AI tools" : "Bring your tools into ZEPHOL"}
      onClose={app.closeDialog}
      locked={busy}
      width={560}
      className="zp-connect"
    >
      <div className="zp-modal-body" data-testid="connect-dialog">
        <div className="zp-eyebrow">
          {firstRun ? "Welcome to your history" : "Connect AI tools"}
        </div>
        <h2 className="zp-modal-title">
          {firstRun ? "Open your history to your AI tools" : "Bring your tools into ZEPHOL"}
        </h2>
        <p className="zp-muted">
          One click adds ZEPHOL to the tool&apos;s MCP config. After connecting,
          <em className="zp-em"> restart that tool</em> for it to read your history.
        </p>
        {failed && (
          <ErrorView
            compact
            headline="Couldn't write the connection config"
            line="Only the link between the app and the AI tool failed — your memory is safe"
            action="Try again"
            onAction={failed.retry}
            detail={failed.message}
          />
        )}
        {records === null ? (
          !failed && (
            <div className="zp-tools" aria-busy="true">
              <div className="zp-tools-head">Looking for AI tools</div>
              <div className="zp-skeleton-row" />
              <div className="zp-skeleton-row" />
            </div>
          )
        ) : (
          <>
            <div className="zp-tools">
              <div className="zp-tools-head">
                Found on this computer{found.length >= 2 ? ` · ${found.length}` : ""}
              </div>
              {found.length ? (
                <ul>{found.map(row)}</ul>
              ) : (
                <div className="zp-tools-none">
                  <div>No AI tools found on this computer.</div>
                  <div className="zp-muted">Install one of the tools below, then come back.</div>
                </div>
              )}
            </div>
            {others.length > 0 && (
              <div className="zp-tools">
                <div className="zp-tools-head">Other supported tools</div>
                <ul>{others.map(row)}</ul>
              </div>
            )}
          </>
        )}
      </div>
      <div className="zp-modal-foot">
        <span className="zp-muted">
          The config goes into each tool&apos;s settings file. You can disconnect anytime.
        </span>
        <button type="button" className="zp-btn" onClick={app.closeDialog} disabled={busy}>
          {firstRun ? "Maybe later" : "Done"}
        </button>
      </div>
    </Modal>
  );
}
