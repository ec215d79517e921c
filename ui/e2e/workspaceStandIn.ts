// A small stand-in for the hosted-workspace service on 127.0.0.1, and a private session
// bus with gnome-keyring on it for the shell's credential store. Both live for one test.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import type { AddressInfo } from "node:net";
import path from "node:path";

export interface Received {
  path: string;
  body: Record<string, unknown>;
  auth: string | undefined;
}

export interface StandIn {
  url: string;
  received: Received[];
  /** The next uploads answer "no_auth", as for an expired token. */
  expireToken(): void;
  close(): Promise<void>;
}

export const TOKEN = "tok-standin-7c1e";
const PASSWORD = "correct horse";

export async function startStandIn(): Promise<StandIn> {
  const received: Received[] = [];
  let expired = false;
  let org = "Acme";
  const server = http.createServer((req, res) => {
    let raw = "";
    req.on("data", (c) => (raw += c));
    req.on("end", () => {
      let body: Record<string, unknown> = {};
      try {
        body = raw ? JSON.parse(raw) : {};
      } catch {
        body = {};
      }
      const url = req.url ?? "";
      received.push({ path: url, body, auth: req.headers.authorization });
      const send = (o: object) => {
        res.writeHead(200, { "content-type": "application/json" });
        res.end(JSON.stringify(o));
      };
      const tokenOk = body.token === TOKEN || req.headers.authorization === `Bearer ${TOKEN}`;
      if (url === "/auth/login" || url === "/auth/signup") {
        if (body.password !== PASSWORD) return send({ ok: false, reason: "bad_credentials" });
        return send({ ok: true, token: TOKEN, email: body.email, org, workspace_id: "w1" });
      }
      if (url === "/device/register") return send({ ok: tokenOk });
      if (url === "/workspaces") {
        return send({
          ok: tokenOk,
          workspaces: [
            { workspace_id: "w1", org: "Acme", role: "owner" },
            { workspace_id: "w2", org: "Beta Labs", role: "member" },
          ],
        });
      }
      if (url === "/workspace/switch") {
        org = body.workspace_id === "w2" ? "Beta Labs" : "Acme";
        return send({ ok: tokenOk, org });
      }
      if (url === "/pack/upload") {
        if (expired || !tokenOk) return send({ ok: false, reason: "no_auth" });
        const size = typeof body.content_b64 === "string" ? body.content_b64.length : 0;
        if (size === 0) return send({ ok: false, reason: "empty", message: "empty pack" });
        return send({ ok: true, pack_id: "pk-1", name: body.name });
      }
      res.writeHead(404, { "content-type": "application/json" });
      res.end(JSON.stringify({ ok: false, reason: "not_found" }));
    });
  });
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    received,
    expireToken: () => (expired = true),
    close: () => new Promise((r) => server.close(() => r())),
  };
}

export interface Keyring {
  env: Record<string, string>;
  stop(): Promise<void>;
}

/** A session bus of our own with an unlocked gnome-keyring (its files under `dir`, removed on stop). */
export async function startKeyring(dir: string): Promise<Keyring> {
  fs.mkdirSync(path.join(dir, "data"), { recursive: true });
  const bus: ChildProcess = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const address = await new Promise<string>((resolve, reject) => {
    let out = "";
    bus.stdout!.on("data", (d: Buffer) => {
      out += d.toString();
      const line = out.split("\n")[0];
      if (out.includes("\n")) resolve(line.trim());
    });
    bus.once("error", reject);
    bus.once("exit", (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
  });
  const env = {
    DBUS_SESSION_BUS_ADDRESS: address,
    HOME: dir,
    XDG_DATA_HOME: path.join(dir, "data"),
    XDG_RUNTIME_DIR: dir,
    PATH: process.env.PATH ?? "/usr/bin:/bin",
  };
  const keyring = spawnSync("gnome-keyring-daemon", ["--unlock", "--components=secrets"], {
    input: "zephol-e2e-keyring",
    env,
    encoding: "utf8",
  });
  if (keyring.status !== 0) throw new Error(`gnome-keyring-daemon failed: ${keyring.stderr}`);
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    async stop() {
      if (bus.exitCode === null && bus.signalCode === null) {
        const exited = new Promise((r) => bus.once("exit", r));
        bus.kill("SIGTERM");
        await exited;
      }
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}
