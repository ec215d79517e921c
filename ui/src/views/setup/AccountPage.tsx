// Account: the device key that seals exported souls, the hosted-workspace row, the user's
// own AI key, and what is on this machine.
import { useI18n } from "../../i18n/i18n";
import { useEffect, useRef, useState } from "react";
import { useApp } from "../../app/AppContext";
import { useEngine } from "../../engine/EngineProvider";
import { CloudAccountRow } from "../../widgets/cloud/CloudAccountRow";

const COPIED_MS = 1600;

function DeviceKeyRow() {
  const { t } = useI18n();
  const engine = useEngine();
  const [fingerprint, setFingerprint] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => {
    let live = true;
    engine.identityWhoami().then(
      (w) => live && typeof w?.fingerprint === "string" && setFingerprint(w.fingerprint),
      () => {},
    );
    return () => {
      live = false;
      clearTimeout(timer.current);
    };
  }, [engine]);

  const copy = () => {
    if (!fingerprint) return;
    navigator.clipboard?.writeText(fingerprint).then(
      () => {
        setCopied(true);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      () => {},
    );
  };
  return (
    <div className="zp-row">
      <div className="zp-row-label">{t("account.deviceKey")}</div>
      <div className="zp-row-control">
        <button
          type="button"
          className="zp-key-btn"
          title={t("account.deviceKey.tip")}
          onClick={copy}
          data-testid="device-key"
        >
          <span className="zp-mono">◈ {fingerprint ?? "…"}</span>
          {copied && <span className="zp-key-copied">✓</span>}
        </button>
        <div className="zp-row-note">{t("account.deviceKey.note")}</div>
      </div>
    </div>
  );
}

function AiKeyRow() {
  const { t } = useI18n();
  const engine = useEngine();
  const [present, setPresent] = useState<boolean | null>(null);
  const [replacing, setReplacing] = useState(false);
  const [key, setKey] = useState("");
  const [saving, setSaving] = useState(false);
  useEffect(() => {
    let live = true;
    engine.aiKeyStatus().then(
      (s) => live && setPresent(!!s?.present),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [engine]);

  const send = async (value: string) => {
    setSaving(true);
    try {
      const r = await engine.aiSetKey(value);
      setPresent(!!r?.present);
      setKey("");
      setReplacing(false);
    } catch {
      // The row stays as it was: the key was not stored.
    } finally {
      setSaving(false);
    }
  };
  const save = () => {
    if (key.trim() && !saving) void send(key.trim());
  };

  return (
    <div className="zp-row">
      <div className="zp-row-label">{t("account.aiKey")}</div>
      <div className="zp-row-control">
        {present && !replacing ? (
          <div className="zp-ai-key" data-testid="ai-key-present">
            <span className="zp-ai-key-on">● {t("account.aiKey.on")}</span>
            <button type="button" className="zp-link" onClick={() => setReplacing(true)}>
              {t("account.aiKey.replace")}
            </button>
            <button
              type="button"
              className="zp-link"
              disabled={saving}
              onClick={() => void send("")}
            >
              {t("account.aiKey.remove")}
            </button>
          </div>
        ) : (
          <div className="zp-input-row">
            <input
              type="password"
              className="zp-input"
              placeholder="sk-ant-…"
              aria-label={t("account.aiKey")}
              autoComplete="off"
              value={key}
              disabled={saving}
              onChange={(e) => setKey(e.target.value)}
              onKeyDown={(e) => e.key === "Enter" && save()}
              data-testid="ai-key-input"
            />
            <button
              type="button"
              className="zp-btn"
              disabled={saving || !key.trim()}
              onClick={save}
            >
              {saving ? t("edit.saving") : t("edit.save")}
            </button>
          </div>
        )}
        <div className="zp-row-note">{t("account.aiKey.note")}</div>
      </div>
    </div>
  );
}

export function AccountPage() {
  const { t } = useI18n();
  const { spaces, activeSpaceId } = useApp();
  return (
    <div className="zp-rows" data-testid="account-page">
      <DeviceKeyRow />
      <CloudAccountRow />
      <AiKeyRow />
      <div className="zp-row">
        <div className="zp-row-label">{t("account.spaces")}</div>
        <div>
          {t("account.spaces.count", { n: spaces.length })}
          {activeSpaceId ? (
            <span className="zp-muted">
              {" · "}
              {t("account.spaces.active", { name: activeSpaceId.split("/").pop() ?? "" })}
            </span>
          ) : null}
        </div>
      </div>
      <div className="zp-row">
        <div className="zp-row-label">{t("account.version")}</div>
        <div className="zp-mono">1.0.0</div>
      </div>
    </div>
  );
}
