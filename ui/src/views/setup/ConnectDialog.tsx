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
  const { t } = useI18n();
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
            {`connect.tagline.${info.id}` in DICT ? t(`connect.tagline.${info.id}`) : info.tagline}
            {note === "cli" && ` · ${t("connect.cli")}`}
            {note === "stale" && (
              <span className="zp-error-text">{` · ${t("connect.stale")}`}</span>
            )}
          </small>
        </span>
        <span className="zp-tool-action">
          {action.kind === "terminal" && <span className="zp-muted">{t("connect.terminal")}</span>}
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
        </span>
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
            headline={t("connect.failed")}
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
