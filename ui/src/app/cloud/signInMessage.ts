// What the sign-in forms say for each reason a sign-in failed.
import { t } from "../../i18n/i18n";

export function signInMessage(reason: string): string {
  switch (reason) {
    case "network":
      return t("cloud.err.network");
    case "password_required":
      return t("cloud.err.password");
    case "bad_credentials":
      return t("cloud.err.credentials");
    case "not_configured":
      return t("cloud.err.notConfigured");
    case "no_keyring":
      return t("cloud.err.noKeyring");
    default:
      return t("cloud.err.other", { reason });
  }
}
