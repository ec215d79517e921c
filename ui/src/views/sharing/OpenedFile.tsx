// One opened file: "Join this shared Space?" for an invite, "Open this pack as a Space?"
// for a pack. The button waits for the seal check (or the invite's reading); a broken
// seal asks for a second click; an invite whose space id is taken here by another
// remote offers a clone under another id instead of a silent "join".
import { useEffect, useState } from "react";
import { useApp } from "../../app/AppContext";
import { useEngine } from "../../engine/EngineProvider";
import type { Invite, Seal } from "../../engine/types";
import { useI18n } from "../../i18n/i18n";
import { Modal } from "../../widgets/Modal";
import { checkInvite, type InviteCheck } from "./inviteCheck";
import { displayName, isInvite } from "./packsModel";
import { redactRemote } from "./remoteUrl";
import { errorText } from "../../edit/errorText";
import { useOpenPackAsSpace } from "./usePackActions";

type Check =
  | { state: "pending" }
  | { state: "failed" }
  | { state: "seal"; seal: Seal }
  | { state: "invite"; invite: Invite; check: InviteCheck };

export function OpenedFile({ path, onDone }: { path: string; onDone: () => void }) {
  const engine = useEngine();
  const app = useApp();
  const { t } = useI18n();
  const openAsSpace = useOpenPackAsSpace();
  const invite = isInvite(path);
  const [check, setCheck] = useState<Check>({ state: "pending" });
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [armed, setArmed] = useState(false);
  const [joined, setJoined] = useState<string | null>(null);
  const [cloneId, setCloneId] = useState("");
  const spaces = app.spaces;

  useEffect(() => {
    let live = true;
    const settle = (c: Check) => live && setCheck(c);
    if (invite) {
      (async () => {
        const inv = await engine.inviteRead(path);
        let local: string | null = null;
        if (spaces.some((s) => s.space_id === inv.space_id)) {
          local = await engine.remoteStatus(inv.space_id).then(
            (r) => (r?.remote ? r.remote : null),
            () => null,
          );
        }
        const c = checkInvite(inv, spaces, local);
        if (c.kind === "clash" && live) setCloneId(c.suggestedId);
        settle({ state: "invite", invite: inv, check: c });
      })().catch(() => settle({ state: "failed" }));
    } else {
      engine.verifyPack(path).then(
        (seal) => settle({ state: "seal", seal }),
        () => settle({ state: "failed" }),
      );
    }
    return () => {
      live = false;
    };
    // The check runs once per file; a later change of the space list does not redo it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [engine, path, invite]);

  const broken = check.state === "seal" && check.seal.signed && !check.seal.valid;
  const clash = check.state === "invite" && check.check.kind === "clash" ? check.check : null;
  const taken = clash !== null && spaces.some((s) => s.space_id === cloneId.trim());

  async function join(spaceId: string) {
    if (check.state !== "invite") return;
    const inv = check.invite;
    const r = await engine.cloneRemoteSpace(spaceId, inv.git_url, inv.name ?? spaceId);
    await app.refreshSpaces();
    await app.switchSpace(spaceId);
    if (r?.already_joined) setJoined(spaceId);
    else onDone();
  }

  async function run() {
    if (check.state === "pending") return;
    if (broken && !armed) {
      setArmed(true);
      return;
    }
    setBusy(true);
    setFailure(null);
    try {
      if (invite && check.state === "invite") {
        await join(clash ? cloneId.trim() : check.invite.space_id);
      } else if (invite) {
        // The invite could not be read: reading it again says why.
        await engine.inviteRead(path);
      } else {
        await openAsSpace(path);
        onDone();
      }
    } catch (e) {
      setFailure(t("opened.fail", { error: errorText(e) }));
    } finally {
      setBusy(false);
    }
  }

  const name = displayName(path);
  const title = `◈ ${t(invite ? "opened.join.title" : "opened.open.title")}`;
  const ready = check.state !== "pending" && !busy && !(clash && (!cloneId.trim() || taken));
  let label = t(invite ? "opened.join" : "opened.open");
  if (busy) label = t(invite ? "opened.joining" : "opened.opening");
  else if (clash) label = t("opened.cloneAs.go");
  else if (broken && armed) label = t("opened.anyway");

  if (joined) {
    return (
      <Modal label={title} onClose={onDone} width={520}>
        <div className="zp-modal-body" data-testid="opened-dialog">
          <h2 className="zp-modal-title">{title}</h2>
          <p data-testid="opened-already">{t("opened.already", { space: joined })}</p>
        </div>
        <div className="zp-modal-foot is-end">
          <div className="zp-modal-buttons">
            <button type="button" className="zp-btn zp-btn-primary" onClick={onDone}>
              {t("opened.done")}
            </button>
          </div>
        </div>
      </Modal>
    );
  }

  return (
    <Modal label={title} onClose={busy ? undefined : onDone} locked={busy} width={540}>
      <div className="zp-modal-body" data-testid="opened-dialog">
        <h2 className="zp-modal-title">{title}</h2>
        <p>
          <strong data-testid="opened-name">{name}</strong>
          {t(invite ? "opened.join.line" : "opened.open.line")}
        </p>
        {!invite && <SealLine check={check} />}
        {invite && check.state === "invite" && check.invite.invited_by?.name && (
          <div className="zp-opened-seal" data-testid="opened-from">
            {t("opened.from", {
              name: check.invite.invited_by.name,
              id: check.invite.invited_by.zephol_id ?? "",
            })}
          </div>
        )}
        {clash && check.state === "invite" && (
          <div className="zp-opened-note" data-testid="opened-clash">
            {t("opened.clash", {
              space: check.invite.space_id,
              local: clash.localRemote ? redactRemote(clash.localRemote) : t("opened.clash.none"),
              remote: redactRemote(check.invite.git_url),
            })}
            <div className="zp-input-row">
              <label className="zp-field-label" htmlFor="zp-clone-as">
                {t("opened.cloneAs")}
              </label>
              <input
                id="zp-clone-as"
                className="zp-input zp-mono"
                value={cloneId}
                onChange={(e) => setCloneId(e.target.value)}
                data-testid="opened-clone-id"
              />
            </div>
            {taken && <div className="zp-error-text">{t("opened.taken")}</div>}
          </div>
        )}
        {failure && (
          <div className="zp-error-text zp-opened-fail" role="alert" data-testid="opened-fail">
            {failure}
          </div>
        )}
      </div>
      <div className="zp-modal-foot is-end">
        <div className="zp-modal-buttons">
          <button type="button" className="zp-btn" disabled={busy} onClick={onDone}>
            {t("opened.notNow")}
          </button>
          <button
            type="button"
            className={`zp-btn ${broken && armed ? "zp-btn-danger" : "zp-btn-primary"}`}
            disabled={!ready}
            onClick={() => void run()}
            data-testid="opened-go"
          >
            {label}
          </button>
        </div>
      </div>
    </Modal>
  );
}

function SealLine({ check }: { check: Check }) {
  const { t } = useI18n();
  if (check.state === "pending") {
    return <div className="zp-opened-seal">{t("opened.checking")}</div>;
  }
  if (check.state !== "seal") return null;
  const { seal } = check;
  if (!seal.signed) {
    return (
      <div className="zp-opened-seal" data-testid="opened-seal">
        {t("opened.unsigned")}
      </div>
    );
  }
  if (seal.valid) {
    return (
      <div className="zp-opened-seal is-ok" data-testid="opened-seal">
        {t("opened.sealed", { by: seal.signed_by ?? "" })}
      </div>
    );
  }
  return (
    <div className="zp-opened-seal is-broken" role="alert" data-testid="opened-seal">
      {t("opened.broken")}
    </div>
  );
}
