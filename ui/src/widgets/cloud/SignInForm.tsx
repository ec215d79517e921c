// The ZEPHOL ID sign-in form of the Account row and the This Space page: e-mail,
// password, "Sign in" and "Create". The password is held only while the form is on
// screen and goes straight to the shell.
import { useState } from "react";
import { signIn } from "../../app/cloud/cloudClient";
import type { CloudAuth } from "../../app/cloud/records";
import { signInMessage } from "../../app/cloud/signInMessage";
import { useEngine } from "../../engine/EngineProvider";
import { useI18n } from "../../i18n/i18n";
import "./cloud.css";

export function SignInForm({ onSignedIn }: { onSignedIn?: (auth: CloudAuth) => void }) {
  const engine = useEngine();
  const { t } = useI18n();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState<"in" | "create" | null>(null);
  const [error, setError] = useState<string | null>(null);
  const ready = email.trim() !== "" && password !== "" && busy === null;

  async function go(create: boolean) {
    if (!ready) return;
    setBusy(create ? "create" : "in");
    setError(null);
    const r = await signIn(engine, email, password, create);
    setBusy(null);
    if (r.ok) {
      setEmail("");
      setPassword("");
      onSignedIn?.(r.auth);
    } else {
      setError(signInMessage(r.reason));
    }
  }

  return (
    <div className="zp-cloud-signin" data-testid="cloud-signin">
      <div className="zp-cloud-fields">
        <input
          className="zp-input"
          type="email"
          autoComplete="username"
          aria-label="e-mail"
          placeholder={t("cloud.email.ph")}
          value={email}
          onChange={(e) => setEmail(e.target.value)}
          data-testid="cloud-email"
        />
        <input
          className="zp-input"
          type="password"
          autoComplete="current-password"
          aria-label={t("cloud.password.ph")}
          placeholder={t("cloud.password.ph")}
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && void go(false)}
          data-testid="cloud-password"
        />
        <button
          type="button"
          className="zp-btn zp-btn-primary"
          disabled={!ready}
          onClick={() => void go(false)}
          data-testid="cloud-sign-in"
        >
          {busy === "in" ? "…" : t("cloud.signIn")}
        </button>
        <button
          type="button"
          className="zp-btn"
          disabled={!ready}
          onClick={() => void go(true)}
          data-testid="cloud-create"
        >
          {busy === "create" ? "…" : t("cloud.create")}
        </button>
      </div>
      {error && (
        <div className="zp-error-text zp-cloud-msg" role="alert" data-testid="cloud-signin-error">
          {error}
        </div>
      )}
    </div>
  );
}
