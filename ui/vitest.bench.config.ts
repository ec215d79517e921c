import path from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// Interface benchmarks (bench/ui): the real desktop shell and engine in headless
// Chromium on large seeded spaces. They print tables; they assert nothing about speed.
const here = path.dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  resolve: {
    alias: { "playwright-core": path.join(here, "node_modules", "playwright-core") },
  },
  test: {
    root: path.join(here, ".."),
    environment: "node",
    include: ["bench/ui/**/*.bench.ts"],
    testTimeout: 900_000,
    hookTimeout: 300_000,
    fileParallelism: false,
    reporters: ["default"],
  },
});
