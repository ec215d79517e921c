import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";

// A screen group never reaches into another group's files: what two groups share lives
// in src/edit, src/widgets, src/engine or src/app.
const VIEW_GROUPS = ["entity", "setup", "explore", "daily", "sharing"];
const viewIsolation = VIEW_GROUPS.map((group) => ({
  files: [`src/views/${group}/**/*.{ts,tsx}`],
  rules: {
    "no-restricted-imports": [
      "error",
      {
        patterns: VIEW_GROUPS.filter((other) => other !== group).map((other) => ({
          group: [`**/views/${other}`, `**/views/${other}/**`, `../${other}`, `../${other}/**`],
          message: `A ${group} screen does not import the ${other} screens' files.`,
        })),
      },
    ],
  },
}));

export default tseslint.config(
  { ignores: ["dist", "node_modules", "e2e-artifacts"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "warn",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
      "no-restricted-syntax": [
        "error",
        {
          selector: "JSXAttribute[name.name='dangerouslySetInnerHTML']",
          message: "Memory text is rendered as text, never as HTML.",
        },
      ],
    },
  },
  ...viewIsolation,
  {
    files: ["**/*.{js,mjs}"],
    languageOptions: { globals: { ...globals.node } },
  },
);
