// "Enterprise workspace": sign in with the ZEPHOL ID, choose the workspace, and share a
// copy of this space to it.
import { useEffect, useState } from "react";
import { listWorkspaces, shareSpace, switchWorkspace } from "../../app/cloud/cloudClient";
import { useCloudConfig, useCloudRecords } from "../../app/cloud/useCloud";
import { useEngine } from "../../engine/EngineProvider";
import type { CloudWorkspace } from "../../engine/types";
import { useI18n } from "../../i18n/i18n";
import { SharedBadge, formatShareDate } from "../../widgets/cloud/SharedBadge";
import { SignInForm } from "../../widgets/cloud/SignInForm";
import { lastSegment } from "./packsModel";

interface Message {
  text: string;
  error: boolean;
}

export function WorkspaceShare({ spaceId }: { spaceId: string }) {
  const engine = useEngine();
  const { t } = useI18n();
  const { auth, shares } = useCloudRecords();
  const { config } = useCloudConfig();
  const [workspaces, setWorkspaces] = useState<CloudWorkspace[]>([]);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<Message | null>(null);
  const workspaceId = auth?.workspace_id ?? null;
  const signedIn = auth !== null;

  useEffect(() => {
    if (!signedIn) {
      setWorkspaces([]);
      return;
    }
    let live = true;
    listWorkspaces(engine).then((list) => live && setWorkspaces(list));
    return () => {
      live = false;
    };
  }, [engine, signedIn, workspaceId]);

  async function share() {
    setBusy(true);
    setMessage(null);
    const r = await shareSpace(engine, spaceId);
    setBusy(false);
    if (r.ok) {
      const org = auth?.org ?? "";
      setMessage({
        text: t("space.cloud.shared", { name: lastSegment(spaceId), org }),
        error: false,
      });
    } else {
      setMessage({ text: r.message, error: true });
    }
  }

  async function choose(id: string) {
    setMessage(null);
    if (!(await switchWorkspace(engine, id))) {
      setMessage({ text: t("space.cloud.switchFail"), error: true });
    }
  }

  const share_ = shares[spaceId];
  let body;
  if (config && !config.configured) {
    body = (
      <p className="zp-muted" data-testid="space-cloud-not-configured">
        {t("space.cloud.notConfigured")}
      </p>
    );
  } else if (!auth) {
    body = (
      <>
        <p className="zp-muted">{t("space.cloud.signIn")}</p>
        {config && !config.keyring && <p className="zp-error-text">{t("cloud.noKeyring")}</p>}
        <SignInForm
          onSignedIn={(a) =>
            setMessage({ text: t("cloud.signedInAs", { email: a.email }), error: false })
          }
        />
      </>
    );
  } else {
    body = (
      <>
        <div className="zp-share-to">
          <span>{t("space.cloud.shareTo")}</span>
          {workspaces.length > 1 ? (
            <select
              className="zp-input"
              value={auth.workspace_id}
              onChange={(e) => void choose(e.target.value)}
              data-testid="space-cloud-workspace"
            >
              {workspaces.map((w) => (
                <option key={w.workspace_id} value={w.workspace_id}>
                  {`${w.org} · ${w.role}`}
                </option>
              ))}
            </select>
          ) : (
            <strong data-testid="space-cloud-org">{auth.org}</strong>
          )}
          <span className="zp-mono">{auth.email}</span>
        </div>
        <div className="zp-share-line">
          {share_ ? (
            <span>
              <SharedBadge spaceId={spaceId} />
              {formatShareDate(share_.shared_at)}
            </span>
          ) : (
            <span>{t("space.cloud.landing")}</span>
          )}
          <button
            type="button"
            className="zp-btn zp-btn-primary"
            disabled={busy}
            onClick={() => void share()}
            data-testid="space-cloud-share"
          >
            {busy
              ? t("space.cloud.sharing")
              : t(share_ ? "space.cloud.update" : "space.cloud.share")}
          </button>
        </div>
      </>
    );
  }

  return (
    <section className="zp-card" data-testid="space-cloud">
      <div className="zp-eyebrow">{t("space.cloud.eyebrow")}</div>
      <h3 className="zp-space-card-title">{t("space.cloud.title")}</h3>
      <p>{t("space.cloud.line")}</p>
      {body}
      {message && (
        <div
          className={`zp-space-msg${message.error ? " zp-error-text" : ""}`}
          role={message.error ? "alert" : "status"}
          data-testid="space-cloud-message"
        >
          {message.text}
        </div>
      )}
    </section>
  );
}
