import { describe, expect, it } from "vitest";
import {
  colorError,
  descriptionError,
  edgeCategoryError,
  edgeKeyError,
  edgeLabelError,
  fieldNameError,
  fieldValueError,
  mergeError,
  nameError,
  normaliseFieldName,
  propertyNameError,
  relationLabelError,
  selfLinkError,
  sigilError,
  thinkBodyError,
  thinkTypeError,
  typeKeyError,
} from "./validation";

describe("validation table", () => {
  it.each<[string, string | null, string | null]>([
    ["nameError", nameError(""), "Name can't be empty"],
    ["nameError", nameError(" \t"), "Name can't be empty"],
    ...["a [[b", "a]]", "a >> b", "a → b"].map(
      (n) =>
        ["nameError", nameError(n), "Name can't contain ZMD characters like [[ ]] >> →"] as [
          string,
          string,
          string,
        ],
    ),
    ["nameError", nameError("a\nb"), "Name can't contain line breaks"],
    ["nameError", nameError("Café ☕ -> ok"), null],
    ["nameError", nameError("가".repeat(200)), null],
    ["nameError", nameError("가".repeat(201)), "Name can't be longer than 200 characters"],
    ["fieldNameError", fieldNameError(""), "Field name can't be empty"],
    ["fieldNameError", fieldNameError("a:b"), "Field name can't contain : or line breaks"],
    ["fieldNameError", fieldNameError("a\rb"), "Field name can't contain : or line breaks"],
    ["fieldNameError", fieldNameError("next step"), null],
    ["fieldValueError", fieldValueError("a\nb"), "Value must be a single line"],
    ["fieldValueError", fieldValueError("a: [[B]]\n"), null],
    ["relationLabelError", relationLabelError(""), "Relation name can't be empty"],
    [
      "relationLabelError",
      relationLabelError("a)"),
      "Relation name can't contain () or line breaks",
    ],
    [
      "relationLabelError",
      relationLabelError("a\nb"),
      "Relation name can't contain () or line breaks",
    ],
    ["selfLinkError", selfLinkError("a", "a"), "Can't connect an entity to itself"],
    ["selfLinkError", selfLinkError("a", "b"), null],
    [
      "thinkTypeError",
      thinkTypeError(""),
      "Think type must be 1–32 lowercase letters/digits/underscores",
    ],
    [
      "thinkTypeError",
      thinkTypeError("x".repeat(33)),
      "Think type must be 1–32 lowercase letters/digits/underscores",
    ],
    ["thinkTypeError", thinkTypeError("hypothesis"), null],
    ["thinkBodyError", thinkBodyError(""), "Think body can't be empty"],
    ["thinkBodyError", thinkBodyError("@@"), "Think body can't contain a line that is just @@"],
    ["thinkBodyError", thinkBodyError("@@note"), null],
    ["typeKeyError", typeKeyError(""), "Type key can't be empty"],
    [
      "typeKeyError",
      typeKeyError("a-b"),
      "Key must be 1–32 lowercase letters, digits, or underscores",
    ],
    ["typeKeyError", typeKeyError("x".repeat(32)), null],
    ["edgeKeyError", edgeKeyError(""), "Edge key can't be empty"],
    [
      "edgeKeyError",
      edgeKeyError("x".repeat(33)),
      "Key must be 1–32 lowercase letters, digits, or underscores",
    ],
    [
      "edgeLabelError",
      edgeLabelError("x".repeat(41)),
      "Edge label must be snake_case (1–40 lowercase chars/digits/underscores)",
    ],
    ["edgeLabelError", edgeLabelError("x".repeat(40)), null],
    ["edgeCategoryError", edgeCategoryError("Support"), "Unknown category: Support"],
    ["edgeCategoryError", edgeCategoryError("temporal"), null],
    ["sigilError", sigilError(""), "Sigil must be a single character"],
    ["sigilError", sigilError("😀"), null],
    ["colorError", colorError("#12345"), "Color must be in #rrggbb format"],
    ["colorError", colorError("#A0b1C2"), null],
    ["descriptionError", descriptionError("a\nb"), "Description must be a single line"],
    ["mergeError", mergeError("a", []), "No targets to merge"],
    ["mergeError", mergeError("a", ["b", "a"]), "Can't merge an entity with itself"],
    ["mergeError", mergeError("a", ["b"]), null],
  ])("%s → %j", (_fn, got, want) => {
    expect(got).toBe(want);
  });
});

describe("property names", () => {
  it.each([
    ["  next   step ", "next_step"],
    ["a\tb", "a_b"],
    ["a\nb", "a\nb"],
  ])("normalises %j to %j", (raw, want) => {
    expect(normaliseFieldName(raw)).toBe(want);
  });

  it.each<[string, string | null]>([
    ["type", "“type” is a reserved name; choose another property name"],
    ["Principal", "“Principal” is a reserved name; choose another property name"],
    [" aliases ", "“aliases” is a reserved name; choose another property name"],
    ["_visibility_x", "Property names can't start with _"],
    ["a:b", "Field name can't contain : or line breaks"],
    ["", "Field name can't be empty"],
    ["self esteem", null],
    ["labels", null],
  ])("property %j", (name, message) => {
    expect(propertyNameError(name)).toBe(message);
  });
});
