// Remote addresses are shown without their user information: a token or password typed
// into the address must not end up on screen or in a tooltip.

const WITH_AUTHORITY = /^([a-z][a-z0-9+.-]*:\/\/)(.*)$/i;
// git's short form for ssh: [user@]host:path (no "//", and no "/" before the colon).
const SCP_LIKE = /^([^/:]+):(?!\/\/)(.*)$/;

/**
 * The address without user information, for every scheme. The user part ends at the
 * last "@" before the path, so a password that holds "@" is removed whole.
 */
export function redactRemote(url: string): string {
  const text = url.trim();
  const m = WITH_AUTHORITY.exec(text);
  if (m) {
    const [, scheme, rest] = m;
    const end = rest.search(/[/?#]/);
    const authority = end === -1 ? rest : rest.slice(0, end);
    const tail = end === -1 ? "" : rest.slice(end);
    const at = authority.lastIndexOf("@");
    return at === -1 ? text : scheme + authority.slice(at + 1) + tail;
  }
  const scp = SCP_LIKE.exec(text);
  if (scp && scp[1].includes("@")) {
    const host = scp[1].slice(scp[1].lastIndexOf("@") + 1);
    return `${host}:${scp[2]}`;
  }
  return text;
}
