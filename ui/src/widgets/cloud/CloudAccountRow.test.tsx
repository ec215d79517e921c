// The Account page's hosted-workspace row over an in-memory shell.
import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { KEYS } from "../../app/storage";
import { createEngineClient } from "../../engine/client";
import { EngineProvider } from "../../engine/EngineProvider";
import type { CloudConfig } from "../../engine/types";
import { createFakeShell } from "../../shell/fake";
import { CloudAccountRow } from "./CloudAccountRow";

configure({ asyncUtilTimeout: 5_000 });

function mount(initial: CloudConfig) {
  let config = initial;
  const shell = createFakeShell(
    {},
    {
      cloud_config: () => config,
      cloud_set_base_url: (a) => {
        const url = String(a.url);
        if (url.startsWith("http://") && !url.startsWith("http://127.0.0.1")) {
          throw new Error("http is only allowed to a loopback address");
        }
        config = { ...config, configured: url !== "", base_url: url };
        return config;
      },
      cloud_sign_out: () => null,
    },
    true,
  );
  render(
    <EngineProvider client={createEngineClient(shell)}>
      <CloudAccountRow />
    </EngineProvider>,
  );
  return shell;
}

const UNSET = { configured: false, base_url: "", keyring: true, signed_in: false };

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

describe("the Account page's workspace row", () => {
  it("says the workspace is not configured until an address is saved", async () => {
    const shell = mount(UNSET);
    await screen.findByTestId("cloud-not-configured");
    expect(screen.queryByTestId("cloud-signin")).toBeNull();

    const field = screen.getByTestId("cloud-address");
    fireEvent.change(field, { target: { value: "http://workspace.example" } });
    fireEvent.click(screen.getByTestId("cloud-address-save"));
    await screen.findByText("http is only allowed to a loopback address");

    fireEvent.change(field, { target: { value: "https://workspace.example" } });
    fireEvent.click(screen.getByTestId("cloud-address-save"));
    await screen.findByTestId("cloud-signin");
    expect(shell.commands.filter((c) => c.command === "cloud_set_base_url").at(-1)?.args).toEqual({
      url: "https://workspace.example",
    });
  });

  it("says so when no credential store is running", async () => {
    mount({ ...UNSET, configured: true, base_url: "https://w.example", keyring: false });
    await screen.findByText(/No credential store is running/);
    expect(screen.getByTestId("cloud-signin")).toBeTruthy();
  });

  it("shows the sign-in and signs out here", async () => {
    localStorage.setItem(
      KEYS.cloudAuth,
      JSON.stringify({ email: "ana@acme.test", org: "Acme", workspace_id: "w1" }),
    );
    const shell = mount({
      ...UNSET,
      configured: true,
      base_url: "https://w.example",
      signed_in: true,
    });
    expect((await screen.findByTestId("cloud-signed-in")).textContent).toContain("ana@acme.test");
    expect(screen.getByText(/shared to Acme's workspace/)).toBeTruthy();
    fireEvent.click(screen.getByTestId("cloud-sign-out"));
    await screen.findByTestId("cloud-signin");
    expect(localStorage.getItem(KEYS.cloudAuth)).toBeNull();
    await waitFor(() =>
      expect(shell.commands.some((c) => c.command === "cloud_sign_out")).toBe(true),
    );
  });
});
