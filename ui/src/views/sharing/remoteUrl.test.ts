import { describe, expect, it } from "vitest";
import { redactRemote } from "./remoteUrl";

describe("remote address without user information", () => {
  it.each([
    ["https://github.com/me/memory.git", "https://github.com/me/memory.git"],
    ["https://user:token@github.com/me/memory.git", "https://github.com/me/memory.git"],
    // A password holding "@": cutting at the first "@" would leave "ss@…" on screen.
    ["https://me:p@ss@w0rd@github.com/me/memory.git", "https://github.com/me/memory.git"],
    ["http://me:secret@127.0.0.1:8080/r.git", "http://127.0.0.1:8080/r.git"],
    ["HTTPS://Me:x@Host.example/r", "HTTPS://Host.example/r"],
    ["https://token@host.example", "https://host.example"],
    ["https://u:p@host.example?ref=a@b", "https://host.example?ref=a@b"],
    ["ssh://git@github.com/me/memory.git", "ssh://github.com/me/memory.git"],
    ["ssh://me:pw@d@host:2222/srv/r.git", "ssh://host:2222/srv/r.git"],
    ["git+ssh://git@host/r.git", "git+ssh://host/r.git"],
    ["git@github.com:me/memory.git", "github.com:me/memory.git"],
    ["host.example:me/memory.git", "host.example:me/memory.git"],
    ["file:///srv/git/memory.git", "file:///srv/git/memory.git"],
    ["/srv/git/team@2024.git", "/srv/git/team@2024.git"],
    ["  https://a:b@h/r  ", "https://h/r"],
  ])("%s → %s", (url, shown) => {
    expect(redactRemote(url)).toBe(shown);
  });
});
