import { defineConfig } from "vitest/config";

// The interface is served by the desktop shell from ui/dist; during development the
// Vite server on port 1420 shows it in preview mode (no shell, an in-memory engine).
export default defineConfig({
  oxc: { jsx: { runtime: "automatic", importSource: "react" } },
  server: { port: 1420, strictPort: true, host: "127.0.0.1" },
  preview: { port: 1420, strictPort: true, host: "127.0.0.1" },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    target: "es2022",
    rollupOptions: {
      onwarn(warning, warn) {
        // React Router marks its modules "use client"; meaningless in a client bundle.
        if (warning.code === "MODULE_LEVEL_DIRECTIVE") return;
        warn(warning);
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    // Generous limits: the machine running the tests may be busy.
    testTimeout: 30_000,
  },
});
