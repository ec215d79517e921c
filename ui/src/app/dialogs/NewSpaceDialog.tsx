// Creates a space from a name and a sigil. With no space at all it cannot be dismissed.
import { useEffect, useRef, useState } from "react";
import { useEngine } from "../../engine/EngineProvider";
import { useApp } from "../AppContext";
import { ErrorView } from "../../widgets/ErrorView";
import { Modal } from "../../widgets/Modal";
import { SPACE_SIGILS, chooseSigil } from "../sigils";
import { newSpaceId } from "./spaceId";

export function NewSpaceDialog() {
  const engine = useEngine();
  const app = useApp();
  const locked = app.spaces.length === 0;
  const [name, setName] = useState("");
  const [sigil, setSigil] = useState("◉");
  const [palette, setPalette] = useState(false);
  const [userId, setUserId] = useState("me");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const timer = setTimeout(() => input.current?.focus(), 100);
    engine.getIdentity().then(
      (id) => id?.user_id && setUserId(id.user_id),
      () => {},
    );
    return () => clearTimeout(timer);
  }, [engine]);

  const id = newSpaceId(userId, name);

  async function create() {
    setError(null);
    setFailure(null);
    if (!id) {
      setError("Give it a name");
      return;
    }
    setBusy(true);
    try {
      await engine.createSpace(id, name.trim());
      await engine.setActiveSpace(id);
      chooseSigil(id, sigil);
      await app.refreshSpaces();
      app.bumpRefresh();
      app.closeDialog();
    } catch (e) {
      setFailure((e as Error).message);
    } finally {
      setBusy(false);
    }
  }

  return (
    <Modal label="New Space" locked={locked || busy} onClose={app.closeDialog} width={500}>
      <div className="zp-modal-body">
        <div className="zp-eyebrow">New Space</div>
        <h2 className="zp-modal-title">What history do you want to keep?</h2>
        <p className="zp-muted">
          One Space is one history — work, a portfolio, research, yourself. Just pick a name and a
          sigil. Schema comes later.
        </p>
        <label className="zp-field-label" htmlFor="zp-new-space-name">
          Name and sigil
        </label>
        <div className="zp-input-row">
          <button
            type="button"
            className="zp-sigil is-button is-large"
            title="Pick a sigil"
            onClick={() => setPalette((v) => !v)}
          >
            {sigil}
          </button>
          <input
            id="zp-new-space-name"
            ref={input}
            className="zp-input"
            placeholder="My memory"
            value={name}
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => e.key === "Enter" && !busy && void create()}
          />
        </div>
        {palette && (
          <div className="zp-sigil-grid">
            {SPACE_SIGILS.map((s) => (
              <button
                type="button"
                key={s}
                className={`zp-sigil-choice${s === sigil ? " is-active" : ""}`}
                onClick={() => {
                  setSigil(s);
                  setPalette(false);
                }}
              >
                {s}
              </button>
            ))}
          </div>
        )}
        <div className="zp-field-hint zp-mono">
          {name.trim() && id ? `id: ${id}` : "the id is generated from the name"}
        </div>
        {failure && (
          <ErrorView
            compact
            headline="Couldn't create the Space"
            line="The name and sigil you entered are still here"
            action="Try again"
            onAction={() => void create()}
            detail={failure}
          />
        )}
      </div>
      <div className="zp-modal-foot">
        <span className={error ? "zp-error-text" : "zp-muted"}>
          {error ?? (busy ? "Creating…" : "Press ⏎ to create")}
        </span>
        <div className="zp-modal-buttons">
          {!locked && (
            <button type="button" className="zp-btn" onClick={app.closeDialog} disabled={busy}>
              Cancel
            </button>
          )}
          <button
            type="button"
            className="zp-btn zp-btn-primary"
            onClick={() => void create()}
            disabled={busy}
          >
            {busy ? "Creating…" : "Create Space"}
          </button>
        </div>
      </div>
    </Modal>
  );
}
