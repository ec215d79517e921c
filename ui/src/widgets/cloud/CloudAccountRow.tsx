// The hosted-workspace account row shown on Settings → Account: the workspace address,
// and either the sign-in with "Sign out" or the sign-in form.
import { useEffect, useState } from "react";
import { signOut } from "../../app/cloud/cloudClient";
import { useCloudConfig, useCloudRecords } from "../../app/cloud/useCloud";
import { EVENTS, dispatch } from "../../app/events";
import { errorText } from "../../edit/errorText";
import { useEngine } from "../../engine/EngineProvider";
import { useI18n } from "../../i18n/i18n";
import { SignInForm } from "./SignInForm";
import "./cloud.css";

function AddressField({ current }: { current: string }) {
  const engine = useEngine();
  const { t } = useI18n();
  const [value, setValue] = useState(current);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => setValue(current), [current]);

  async function save() {
    setBusy(true);
    setError(null);
    try {
      await engine.cloudSetBaseUrl(value.trim());
      dispatch(EVENTS.cloudChanged);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  }

  return (
    <div className="zp-cloud-address">
      <label className="zp-field-label" htmlFor="zp-cloud-address">
        {t("cloud.address")}
      </label>
      <div className="zp-input-row">
        <input
          id="zp-cloud-address"
          className="zp-input zp-mono"
          placeholder={t("cloud.address.ph")}
          value={value}
          onChange={(e) => setValue(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && !busy && void save()}
          data-testid="cloud-address"
        />
        <button
          type="button"
          className="zp-btn"
          disabled={busy || value.trim() === current}
          onClick={() => void save()}
          data-testid="cloud-address-save"
        >
          {busy ? "…" : t("cloud.address.save")}
        </button>
      </div>
      {error && <div className="zp-error-text zp-cloud-msg">{error}</div>}
    </div>
  );
}

export function CloudAccountRow() {
  const engine = useEngine();
  const { t } = useI18n();
  const { auth } = useCloudRecords();
  const { config } = useCloudConfig();

  let body;
  if (config && !config.configured) {
    body = (
      <p className="zp-muted" data-testid="cloud-not-configured">
        {t("cloud.notConfigured")}
      </p>
    );
  } else if (auth) {
    body = (
      <>
        <div className="zp-cloud-who">
          <span className="zp-cloud-pill" data-testid="cloud-signed-in">
            <span className="zp-cloud-dot">●</span>
            {auth.email}
          </span>
          {auth.org && <span className="zp-cloud-org">{auth.org}</span>}
          <button
            type="button"
            className="zp-btn zp-btn-ghost"
            onClick={() => void signOut(engine)}
            data-testid="cloud-sign-out"
          >
            {t("cloud.signOut")}
          </button>
        </div>
        <p className="zp-muted">{t("cloud.account.line", { org: auth.org })}</p>
      </>
    );
  } else {
    body = (
      <>
        <div className="zp-muted zp-cloud-state">{t("cloud.notSignedIn")}</div>
        {config && !config.keyring && <p className="zp-error-text">{t("cloud.noKeyring")}</p>}
        <SignInForm />
        <p className="zp-muted">{t("cloud.account.explain")}</p>
      </>
    );
  }

  return (
    <section className="zp-row zp-cloud-row" data-testid="cloud-account-row">
      <div className="zp-row-label">{t("cloud.label")}</div>
      <div className="zp-cloud-body">
        {body}
        {config && <AddressField current={config.base_url} />}
      </div>
    </section>
  );
}
