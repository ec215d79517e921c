// Registers the engine with the user's AI tools: what is found on this computer, what is
// connected, and one click to write a tool's MCP config. In first-run mode it greets.
import { useCallback, useEffect, useRef, useState } from "react";
import { useApp } from "../../app/AppContext";
import { useEngine } from "../../engine/EngineProvider";
import { ErrorView } from "../../widgets/ErrorView";
import { DICT } from "../../i18n/dict";
import { useI18n } from "../../i18n/i18n";
import { Modal } from "../../widgets/Modal";
import "./setup.css";
import {
  canDisconnect,
  connectFailure,
  keepOrder,
  serverCommand,
  sortTools,
  terminalCommand,
  toolAction,
  toolInfo,
  toolNote,
  toolRecords,
  type ServerCommand,
  type ToolRecord,
} from "./tools";

type Failed = { headline?: string; message: string; retry: () => void };

export function ConnectDialog({ firstRun = false }: { firstRun?: boolean }) {
  const { t } = useI18n();
  const engine = useEngine();
  const app = useApp();
  const [records, setRecords] = useState<ToolRecord[] | null>(null);
  const [server, setServer] = useState<ServerCommand | null>(null);
  const [connectedHere, setConnectedHere] = useState<string[]>([]);
  const [removedHere, setRemovedHere] = useState<string[]>([]);
  const [pending, setPending] = useState<string | null>(null);
  const [failed, setFailed] = useState<Failed | null>(null);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // Shows a detection answer: sorted once; later answers keep the rows where they are.
  const show = useCallback((answer: unknown) => {
    setRecords((shown) => {
      const next = toolRecords(answer);
      return shown === null ? sortTools(next) : keepOrder(shown, next);
    });
    setServer(serverCommand(answer));
  }, []);

  const detect = useCallback(async () => {
    setFailed(null);
    try {
      const answer = await engine.detectTools();
      if (!alive.current) return;
      show(answer);
    } catch (e) {
      if (alive.current) setFailed({ message: (e as Error).message, retry: () => void detect() });
    }
  }, [engine, show]);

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
      setRemovedHere((list) => list.filter((x) => x !== id));
      await detect();
    } catch (e) {
      if (alive.current)
        setFailed({ message: (e as Error).message, retry: () => void connect(id) });
    } finally {
      if (alive.current) setPending(null);
    }
  }

  async function disconnect(id: string) {
    const label = toolInfo(id).label;
    const headline = t("connect.disconnect.failed", { tool: label });
    setFailed(null);
    setPending(id);
    try {
      const answer = await engine.disconnectConnection(id);
      if (!answer.success) throw new Error(answer.message || headline);
      const detected = await engine.detectTools();
      if (!alive.current) return;
      setConnectedHere((list) => list.filter((x) => x !== id));
      show(detected);
      const after = toolRecords(detected).find((r) => r.tool_name === id);
      // The shell said done, but the engine still finds its entry: say so, do not pretend.
      if (after?.connected === true) throw new Error(t("connect.disconnect.kept"));
      setRemovedHere((list) => (list.includes(id) ? list : [...list, id]));
    } catch (e) {
      if (alive.current)
        setFailed({ headline, message: (e as Error).message, retry: () => void disconnect(id) });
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
    const removed = removedHere.includes(r.tool_name);
    const command = server && r.connected === null ? terminalCommand(r.tool_name, server) : null;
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
            {`connect.tagline.${info.id}` in DICT ? t(`connect.tagline.${info.id}`) : info.tagline}
            {note === "cli" && ` · ${t("connect.cli")}`}
            {note === "stale" && (
              <span className="zp-error-text">{` · ${t("connect.stale")}`}</span>
            )}
          </small>
        </span>
        <span className="zp-tool-action">
          {removed && (
            <span className="zp-muted" data-testid={`disconnected-${r.tool_name}`}>
              {t("connect.disconnected", { tool: info.label })}
            </span>
          )}
          {action.kind === "terminal" && !command && (
            <span className="zp-muted">{t("connect.terminal")}</span>
          )}
          {action.kind === "written" && (
            <span className="zp-tool-written">
              <span aria-hidden="true">↻</span> {t("connect.written", { tool: info.label })}
            </span>
          )}
          {action.kind === "connected" && (
            <span className="zp-tool-ok">
              <span aria-hidden="true">✓</span> {t("connect.connected")}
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
              {pending === r.tool_name
                ? "…"
                : action.stale
                  ? t("connect.reconnect")
                  : t("connect.connect")}
            </button>
          )}
          {canDisconnect(r, here) && !(removed && r.connected === null) && (
            <button
              type="button"
              className="zp-btn zp-btn-ghost zp-tool-off"
              disabled={pending !== null}
              onClick={() => void disconnect(r.tool_name)}
              data-testid={`disconnect-${r.tool_name}`}
            >
              {pending === r.tool_name ? "…" : t("connect.disconnect")}
            </button>
          )}
        </span>
        {command && <TerminalCommand command={command} />}
      </li>
    );
  };

  const busy = pending !== null;
  return (
    <Modal
      label={firstRun ? t("connect.title.first") : t("connect.title")}
      onClose={app.closeDialog}
      locked={busy}
      width={560}
      className="zp-connect"
    >
      <div className="zp-modal-body" data-testid="connect-dialog">
        <div className="zp-eyebrow">
          {firstRun ? t("connect.eyebrow.first") : t("connect.eyebrow")}
        </div>
        <h2 className="zp-modal-title">
          {firstRun ? t("connect.title.first") : t("connect.title")}
        </h2>
        <p className="zp-muted">
          {t("connect.lede.a")}
          <em className="zp-em">{t("connect.lede.restart")}</em>
          {t("connect.lede.b")}
        </p>
        {failed && (
          <ErrorView
            compact
            headline={failed.headline ?? t("connect.failed")}
            line={t("connect.failed.line")}
            action={t("connect.retry")}
            onAction={failed.retry}
            detail={failed.message}
          />
        )}
        {records === null ? (
          !failed && (
            <div className="zp-tools" aria-busy="true">
              <div className="zp-tools-head">{t("connect.looking")}</div>
              <div className="zp-skeleton-row" />
              <div className="zp-skeleton-row" />
            </div>
          )
        ) : (
          <>
            <div className="zp-tools">
              <div className="zp-tools-head" data-testid="tools-found">
                {t("connect.found")}
                {found.length >= 2 ? ` · ${found.length}` : ""}
              </div>
              {found.length ? (
                <ul>{found.map(row)}</ul>
              ) : (
                <div className="zp-tools-none">
                  <div>{t("connect.none")}</div>
                  <div className="zp-muted">{t("connect.none.line")}</div>
                </div>
              )}
            </div>
            {others.length > 0 && (
              <div className="zp-tools">
                <div className="zp-tools-head">{t("connect.others")}</div>
                <ul>{others.map(row)}</ul>
              </div>
            )}
          </>
        )}
      </div>
      <div className="zp-modal-foot">
        <span className="zp-muted">{t("connect.foot")}</span>
        <button type="button" className="zp-btn" onClick={app.closeDialog} disabled={busy}>
          {firstRun ? t("connect.later") : t("connect.done")}
        </button>
      </div>
    </Modal>
  );
}

/** A command to paste into a terminal, with a Copy button; selects it where copying is refused. */
function TerminalCommand({ command }: { command: string }) {
  const { t } = useI18n();
  const code = useRef<HTMLElement>(null);
  const [copied, setCopied] = useState<"copied" | "selected" | null>(null);
  function select() {
    const node = code.current;
    const selection = window.getSelection();
    if (!node || !selection) return;
    const range = document.createRange();
    range.selectNodeContents(node);
    selection.removeAllRanges();
    selection.addRange(range);
    setCopied("selected");
  }
  function copy() {
    const clip = navigator.clipboard;
    if (!clip) return select();
    clip.writeText(command).then(
      () => setCopied("copied"),
      () => select(),
    );
  }
  return (
    <div className="zp-tool-cmd">
      <div className="zp-muted">{t("connect.terminal.line")}</div>
      <div className="zp-tool-cmd-line">
        <code ref={code} data-testid="terminal-command" translate="no">
          {command}
        </code>
        <button type="button" className="zp-btn zp-btn-ghost" onClick={copy}>
          {copied === "copied" ? t("connect.copied") : t("connect.copy")}
        </button>
      </div>
      {copied === "selected" && <div className="zp-muted">{t("connect.copy.select")}</div>}
    </div>
  );
}
