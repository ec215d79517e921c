import { defineConfig } from "vitest/config";

// End-to-end tests: the real desktop shell with the real engine, driven in headless
// Chromium. One file at a time; each test starts its own shell on a fresh data root.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    reporters: ["default"],
  },
});
