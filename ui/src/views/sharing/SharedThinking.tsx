// "Shared thinking": the space's git remote (shown without user information), Invite…,
// Sync now, or the field that connects a remote. One action at a time.
import { useCallback, useEffect, useState } from "react";
import { useApp } from "../../app/AppContext";
import { pickPath } from "../../app/dialogs/fileDialog";
import { useEngine } from "../../engine/EngineProvider";
import type { RemoteStatus } from "../../engine/types";
import { useI18n } from "../../i18n/i18n";
import { INVITE_EXT, INVITE_FILTER, lastSegment } from "./packsModel";
import { redactRemote } from "./remoteUrl";
import { syncOutcome } from "./syncOutcome";
import { errorText } from "../../edit/errorText";

interface Message {
  text: string;
  error: boolean;
  paths?: string[];
  detail?: string;
}

export function SharedThinking({ spaceId }: { spaceId: string }) {
  const engine = useEngine();
  const app = useApp();
  const { t } = useI18n();
  const [remote, setRemote] = useState<RemoteStatus | null>(null);
  const [url, setUrl] = useState("");
  const [busy, setBusy] = useState<"invite" | "sync" | "connect" | null>(null);
  const [message, setMessage] = useState<Message | null>(null);

  const load = useCallback(async () => {
    try {
      const r = await engine.remoteStatus(spaceId);
      setRemote(r && r.status !== "no_remote" && r.remote ? r : null);
    } catch {
      setRemote(null);
    }
  }, [engine, spaceId]);

  useEffect(() => {
    void load();
  }, [load]);

  async function act(kind: "invite" | "sync" | "connect", work: () => Promise<Message | null>) {
    setMessage(null);
    setBusy(kind);
    try {
      setMessage(await work());
    } catch (e) {
      setMessage({ text: errorText(e), error: true });
    } finally {
      setBusy(null);
      await load();
    }
  }

  const invite = () =>
    act("invite", async () => {
      const path = await pickPath(engine, {
        mode: "save",
        defaultPath: `join-${lastSegment(spaceId)}${INVITE_EXT}`,
        filters: [{ name: t("invite.filter"), ...INVITE_FILTER }],
      });
      if (path === null) return null;
      await engine.inviteCreate(spaceId, path);
      return { text: t("space.invite.saved"), error: false };
    });

  const sync = () =>
    act("sync", async () => {
      const r = syncOutcome(await engine.gitSync(spaceId));
      void app.reloadStatus();
      if (r.ok) {
        const text =
          r.commits > 0
            ? t("space.synced.merged", { commits: r.commits, files: r.files })
            : t("space.synced");
        return { text, error: false };
      }
      if (r.kind === "conflict") {
        return { text: t("space.sync.conflict"), error: true, paths: r.paths, detail: r.detail };
      }
      if (r.kind === "rejected")
        return { text: t("space.sync.rejected"), error: true, detail: r.detail };
      return { text: t("space.sync.failed", { error: r.detail }), error: true };
    });

  const connect = () =>
    act("connect", async () => {
      await engine.attachRemote(spaceId, url.trim());
      setUrl("");
      return { text: t("space.connected"), error: false };
    });

  const shown = remote?.remote ? redactRemote(remote.remote) : "";
  const known =
    remote && (remote.ahead !== undefined || remote.behind !== undefined)
      ? t("space.remote.counts", { ahead: remote.ahead ?? 0, behind: remote.behind ?? 0 })
      : t("space.remote.connected");
  const counts = remote?.fetched === false ? t("space.remote.stale", { counts: known }) : known;

  return (
    <section className="zp-card" data-testid="space-shared">
      <div className="zp-eyebrow">{t("space.shared.eyebrow")}</div>
      <h3 className="zp-space-card-title">{t("space.shared.title")}</h3>
      <p>{t("space.shared.line")}</p>
      {remote ? (
        <div className="zp-remote">
          <div className="zp-remote-text">
            <div className="zp-remote-url zp-mono" title={shown} data-testid="space-remote-url">
              {shown}
            </div>
            <div className="zp-remote-counts" data-testid="space-remote-counts">
              {counts}
            </div>
          </div>
          <div className="zp-remote-actions">
            <button
              type="button"
              className="zp-btn"
              title={t("space.invite.tip")}
              disabled={busy !== null}
              onClick={() => void invite()}
              data-testid="space-invite"
            >
              {t("space.invite")}
            </button>
            <button
              type="button"
              className="zp-btn zp-btn-primary"
              disabled={busy !== null}
              onClick={() => void sync()}
              data-testid="space-sync"
            >
              {busy === "sync" ? t("space.syncing") : t("space.sync")}
            </button>
          </div>
        </div>
      ) : (
        <div className="zp-input-row">
          <input
            className="zp-input zp-mono"
            aria-label={t("space.remote.label")}
            placeholder={t("space.connect.ph")}
            value={url}
            onChange={(e) => setUrl(e.target.value)}
            onKeyDown={(e) => e.key === "Enter" && url.trim() && !busy && void connect()}
            data-testid="space-remote-input"
          />
          <button
            type="button"
            className="zp-btn zp-btn-primary"
            disabled={!url.trim() || busy !== null}
            onClick={() => void connect()}
            data-testid="space-connect"
          >
            {busy === "connect" ? t("space.connecting") : t("space.connect")}
          </button>
        </div>
      )}
      {message && (
        <div
          className={`zp-space-msg${message.error ? " zp-error-text" : ""}`}
          role={message.error ? "alert" : "status"}
          data-testid="space-message"
        >
          {message.text}
          {message.paths && message.paths.length > 0 && (
            <>
              <div>{t("space.sync.paths")}</div>
              <ul>
                {message.paths.map((p) => (
                  <li key={p}>{p}</li>
                ))}
              </ul>
            </>
          )}
          {message.detail && !message.paths?.length && message.error && <pre>{message.detail}</pre>}
        </div>
      )}
    </section>
  );
}
