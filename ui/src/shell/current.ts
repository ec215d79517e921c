// Picks the shell for this page: the desktop shell's loopback host when the page was
// opened with its token, else the in-memory preview.
import { createHttpShell, takeToken, type Shell } from "./adapter";
import { createPreviewShell } from "./preview";

function sessionStore(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

export function detectShell(): Shell {
  const token = takeToken(window.location, sessionStore(), window.history);
  return token ? createHttpShell(token) : createPreviewShell();
}
